#pragma once

#include <functional>

// Runs one event handler so that no exception leaves it: an error ends the handler and is shown
// in the application error box, a silent abort ends it without a word. Every handler that a
// signal or event calls goes through here, so nothing is thrown across Qt's event loop.
// Returns true when the handler ran to its end.
bool guarded(const std::function<void()>& handler);
