/*
 * Looks up controls of the details panel below Form1 by object name and type, so that tests need
 * no access to the window's members. Each accessor searches anew through find, so the main window
 * must exist at the call, and a pointer is good only while that window lives.
 */
#pragma once

// The details panel's controls, found by their object names in the main window, as a user's
// tools would find them.
#include "ui/Forms.h"
#include "ui/Unit1.h"
#include "ui/widgets/FlatLineEdit.h"
#include "ui/widgets/FlatToolBar.h"
#include "ui/widgets/ToolBarButton.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>

namespace panel {

// The search goes through all levels of children and gives nullptr when no child has both the name
// and the type. A control renamed in the window therefore still compiles here and fails only when
// the test runs.
template <typename Control> Control* find(const char* name)
{
    return Form1->findChild<Control*>(QLatin1String(name));
}

inline QGroupBox* GroupBox1() { return find<QGroupBox>("GroupBox1"); }
inline QGroupBox* GroupBox2() { return find<QGroupBox>("GroupBox2"); }
inline QGroupBox* GroupBox3() { return find<QGroupBox>("GroupBox3"); }
inline QGroupBox* GroupBox4() { return find<QGroupBox>("GroupBox4"); }
inline FlatLineEdit* Kam_Verz() { return find<FlatLineEdit>("Kam_Verz"); }
inline QLabel* KeyClashNotice() { return find<QLabel>("KeyClashNotice"); }
inline QLabel* BackupNotice() { return find<QLabel>("BackupNotice"); }
inline FlatToolBar* ToolBar3() { return find<FlatToolBar>("ToolBar3"); }
inline ToolBarButton* ToolButton9() { return find<ToolBarButton>("ToolButton9"); }
inline ToolBarButton* ToolButton8() { return find<ToolBarButton>("ToolButton8"); }
inline QCheckBox* CheckBox2() { return find<QCheckBox>("CheckBox2"); }
inline QListWidget* CheckListBox1() { return find<QListWidget>("CheckListBox1"); }
inline QCheckBox* CheckBox1() { return find<QCheckBox>("CheckBox1"); }
inline QLabel* Label1() { return find<QLabel>("Label1"); }
inline FlatLineEdit* Edit2() { return find<FlatLineEdit>("Edit2"); }

} // namespace panel
