#include "ui/CampaignPreviewWindow.h"

#include "ui/HandlerGuard.h"

#include <QEvent>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>

namespace {

constexpr int MissionCount = 10;
const QString NoValue = QStringLiteral("–");

CampaignPreviewWindow::Loader& loaderSeam()
{
    static CampaignPreviewWindow::Loader loader;
    return loader;
}

QLabel* makeValue(QWidget* parent)
{
    auto* label = new QLabel(NoValue, parent);
    // Titles and names come from downloaded files: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    // Reachable with the keyboard, so that screen readers read each value in turn.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

QPlainTextEdit* makeText(const QString& accessibleName, QWidget* parent)
{
    auto* text = new QPlainTextEdit(parent);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setAccessibleName(accessibleName);
    // Tab moves on instead of staying in the field.
    text->setTabChangesFocus(true);
    return text;
}

// The text arrives ready to show (see CampaignPreviewContent), so that setting it costs the GUI
// thread no more than a screenful of layout.
QString slotText(const QString& text, const QString& problem)
{
    if (!problem.isEmpty())
        return problem;
    return text.isEmpty() ? QStringLiteral("(leer)") : text;
}

// The caption of a fact's value label, without its "&" and colon ("Autor").
const char* const CaptionProperty = "tavrolinCaption";

// Shows a fact. A screen reader hears the value with its caption ("Autor: NastX"): the
// caption alone as the accessible name would hide the value.
void showFact(QLabel* value, const QString& text)
{
    value->setText(text);
    value->setAccessibleName(value->property(CaptionProperty).toString() + QStringLiteral(": ") +
                             text);
}

// What the picture says to a screen reader: its title and size, or why it is missing.
QString pictureDescription(const MissionPreviewContent& mission)
{
    if (!mission.mapProblem.isEmpty())
        return mission.mapProblem;
    return (mission.title.isEmpty() ? QStringLiteral("ohne Titel") : mission.title) +
           QStringLiteral(", ") + mission.size;
}

} // namespace

CampaignPreviewWindow::CampaignPreviewWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CampaignPreviewWindow"));
    setWindowTitle(QStringLiteral("Kampagnenvorschau"));
    resize(860, 680);

    Heading = new QLabel(this);
    Heading->setTextFormat(Qt::PlainText);
    QFont headingFont = Heading->font();
    headingFont.setBold(true);
    Heading->setFont(headingFont);
    Heading->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    MissionList = new QListWidget(this);
    MissionList->setAccessibleName(QStringLiteral("Missionen"));
    MissionList->setIconSize(QSize(ThumbnailWidth, ThumbnailHeight));
    MissionList->setFixedWidth(230);
    auto* listLabel = new QLabel(QStringLiteral("&Missionen:"), this);
    listLabel->setBuddy(MissionList);

    PictureArea = new QScrollArea(this);
    PictureArea->setWidgetResizable(true);
    PictureArea->setAlignment(Qt::AlignCenter);
    // A map of 256 × 256 nodes fits at its own size; smaller ones grow by whole factors.
    PictureArea->setMinimumSize(520, 264);
    Picture = new QLabel;
    Picture->setTextFormat(Qt::PlainText);
    Picture->setAlignment(Qt::AlignCenter);
    Picture->setAccessibleName(QStringLiteral("Karte"));
    Picture->setWordWrap(true);
    PictureArea->setWidget(Picture);
    PictureArea->viewport()->installEventFilter(this);

    TitleValue = makeValue(this);
    SizeValue = makeValue(this);
    LandscapeValue = makeValue(this);
    AuthorValue = makeValue(this);
    OpponentsValue = makeValue(this);
    auto* facts = new QFormLayout;
    const auto addFact = [&](const QString& caption, QLabel* value) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(value);
        value->setProperty(CaptionProperty, QString(caption).remove(QLatin1Char('&')).chopped(1));
        facts->addRow(label, value);
    };
    addFact(QStringLiteral("&Titel:"), TitleValue);
    addFact(QStringLiteral("&Größe:"), SizeValue);
    addFact(QStringLiteral("&Landschaft:"), LandscapeValue);
    addFact(QStringLiteral("A&utor:"), AuthorValue);
    addFact(QStringLiteral("&Computergegner:"), OpponentsValue);

    Letter = makeText(QStringLiteral("Eröffnungsbrief"), this);
    Task = makeText(QStringLiteral("Erste Aufgabe"), this);
    Task->setMaximumHeight(90);
    auto* letterLabel = new QLabel(QStringLiteral("Eröffnungs&brief:"), this);
    letterLabel->setBuddy(Letter);
    auto* taskLabel = new QLabel(QStringLiteral("Erste &Aufgabe:"), this);
    taskLabel->setBuddy(Task);

    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(listLabel);
    listColumn->addWidget(MissionList);
    auto* detailColumn = new QVBoxLayout;
    detailColumn->addWidget(PictureArea, 3);
    detailColumn->addLayout(facts);
    detailColumn->addWidget(letterLabel);
    detailColumn->addWidget(Letter, 2);
    detailColumn->addWidget(taskLabel);
    detailColumn->addWidget(Task);
    auto* columns = new QHBoxLayout;
    columns->addLayout(listColumn);
    columns->addLayout(detailColumn, 1);
    auto* page = new QVBoxLayout(this);
    page->addWidget(Heading);
    page->addLayout(columns, 1);

    setTabOrder(MissionList, TitleValue);
    setTabOrder(TitleValue, SizeValue);
    setTabOrder(SizeValue, LandscapeValue);
    setTabOrder(LandscapeValue, AuthorValue);
    setTabOrder(AuthorValue, OpponentsValue);
    setTabOrder(OpponentsValue, Letter);
    setTabOrder(Letter, Task);

    connect(MissionList, &QListWidget::currentRowChanged, this,
            [this](int row) { guarded([&] { showMission(row); }); });
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);

    clearContent(QString());
}

CampaignPreviewWindow::~CampaignPreviewWindow()
{
    // The worker holds copies only; told to stop, it ends before its next mission.
    if (m_stop)
        m_stop->store(true);
}

void CampaignPreviewWindow::setLoader(Loader loader)
{
    loaderSeam() = std::move(loader);
}

void CampaignPreviewWindow::showCampaign(const QString& name, const std::string& folder)
{
    m_name = name;
    m_folder = folder;
    Heading->setText(QStringLiteral("Kampagne „%1“").arg(name));
    clearContent(QStringLiteral("Wird gelesen..."));
    startLoading();
}

void CampaignPreviewWindow::showHint(const QString& text)
{
    m_name.clear();
    m_folder.clear();
    // A result still on its way belongs to a campaign no longer asked for.
    ++m_request;
    if (m_stop)
        m_stop->store(true);
    m_loading = false;
    Heading->setText(text);
    clearContent(QString());
}

void CampaignPreviewWindow::startLoading()
{
    const quint64 request = ++m_request;
    if (m_stop)
        m_stop->store(true);
    m_stop = std::make_shared<std::atomic<bool>>(false);
    m_loading = true;

    Loader loader = loaderSeam();
    if (!loader)
        loader = [](const std::string& folder, const std::atomic<bool>* stop) {
            return loadCampaignPreview(folder, stop);
        };
    auto* watcher = new QFutureWatcher<CampaignPreviewContent>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        guarded([&] { contentArrived(request, watcher->result()); });
    });
    watcher->setFuture(QtConcurrent::run([loader, folder = m_folder, stop = m_stop] {
        try {
            return loader(folder, stop.get());
        } catch (const std::exception&) {
            // Out of memory, most likely: the window says the campaign could not be read.
            return CampaignPreviewContent();
        }
    }));
}

void CampaignPreviewWindow::contentArrived(quint64 request, const CampaignPreviewContent& content)
{
    if (request != m_request)
        return;
    m_loading = false;
    if (content.missions.size() != MissionCount) {
        clearContent(QStringLiteral("Die Kampagne ließ sich nicht lesen."));
        emit contentShown();
        return;
    }
    m_content = content;
    const int keptRow = std::max(0, MissionList->currentRow());
    const QSignalBlocker quiet(MissionList);
    MissionList->clear();
    // An empty picture where the map is missing keeps the titles in line.
    QPixmap blank(ThumbnailWidth, ThumbnailHeight);
    blank.fill(Qt::transparent);
    const QIcon noPicture(blank);
    for (int mission = 0; mission < MissionCount; ++mission) {
        const MissionPreviewContent& shown = m_content.missions[static_cast<size_t>(mission)];
        // The list is narrow: a reason shows its kind ("Karte beschädigt"), the picture's place
        // and the tool tip all of it.
        const QString line = !shown.mapProblem.isEmpty()
                                 ? shown.mapProblem.section(QLatin1Char(':'), 0, 0)
                             : shown.title.isEmpty() ? QStringLiteral("(ohne Titel)")
                                                     : shown.title;
        auto* item = new QListWidgetItem(
            QStringLiteral("Mission %1\n%2").arg(mission + 1).arg(line), MissionList);
        item->setIcon(shown.thumbnail.isNull() ? noPicture
                                               : QIcon(QPixmap::fromImage(shown.thumbnail)));
        item->setToolTip(shown.mapProblem.isEmpty() ? line : shown.mapProblem);
        item->setData(Qt::AccessibleTextRole, QStringLiteral("Mission %1").arg(mission + 1));
        item->setData(Qt::AccessibleDescriptionRole, pictureDescription(shown));
    }
    MissionList->setCurrentRow(keptRow);
    showMission(keptRow);
    emit contentShown();
}

void CampaignPreviewWindow::clearContent(const QString& pictureText)
{
    m_content = {};
    {
        const QSignalBlocker quiet(MissionList);
        const int row = MissionList->currentRow();
        MissionList->clear();
        // The row is remembered for the next campaign: the same mission stays chosen.
        for (int mission = 0; mission < MissionCount && !pictureText.isEmpty(); ++mission)
            new QListWidgetItem(QStringLiteral("Mission %1").arg(mission + 1), MissionList);
        if (row >= 0 && row < MissionList->count())
            MissionList->setCurrentRow(row);
    }
    Picture->setPixmap(QPixmap());
    Picture->setText(pictureText);
    Picture->setAccessibleDescription(pictureText);
    for (QLabel* value : {TitleValue, SizeValue, LandscapeValue, AuthorValue, OpponentsValue})
        showFact(value, NoValue);
    Letter->clear();
    Task->clear();
}

void CampaignPreviewWindow::showMission(int row)
{
    if (row < 0 || static_cast<size_t>(row) >= m_content.missions.size())
        return;
    const MissionPreviewContent& mission = m_content.missions[static_cast<size_t>(row)];
    const bool hasMap = mission.mapProblem.isEmpty();
    showFact(TitleValue, hasMap ? mission.title : NoValue);
    showFact(SizeValue, hasMap ? mission.size : NoValue);
    showFact(LandscapeValue, hasMap ? mission.landscape : NoValue);
    showFact(AuthorValue, hasMap && !mission.author.isEmpty() ? mission.author : NoValue);
    showFact(OpponentsValue, mission.opponents);
    Letter->setPlainText(slotText(mission.letter, mission.textProblem));
    Task->setPlainText(slotText(mission.task, mission.textProblem));
    Picture->setAccessibleDescription(pictureDescription(mission));
    if (hasMap) {
        Picture->setText(QString());
        scalePicture();
    } else {
        Picture->setPixmap(QPixmap());
        Picture->setText(mission.mapProblem);
    }
}

void CampaignPreviewWindow::scalePicture()
{
    const int row = MissionList->currentRow();
    if (row < 0 || static_cast<size_t>(row) >= m_content.missions.size())
        return;
    const QImage& image = m_content.missions[static_cast<size_t>(row)].picture;
    if (image.isNull())
        return;
    // The largest whole factor that fits both ways; at least the picture's own size, with
    // scroll bars when the window is smaller.
    const QSize room = PictureArea->maximumViewportSize();
    const int factor =
        std::max(1, std::min(room.width() / image.width(), room.height() / image.height()));
    Picture->setPixmap(QPixmap::fromImage(
        image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

bool CampaignPreviewWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == PictureArea->viewport() && event->type() == QEvent::Resize)
        guarded([this] { scalePicture(); });
    return QWidget::eventFilter(watched, event);
}
