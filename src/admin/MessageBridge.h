#pragma once

#include <QString>

#include <functional>

// The message boxes of the main window ("Fehler", "Informationen"), modal over the main window. Tests
// install a handler that records the messages instead of showing them.
namespace MessageBridge {

enum class Kind { Error, Info };

void showError(const QString &text);
void showInfo(const QString &text);
// An empty function restores the real boxes.
void setHandler(std::function<void(Kind, const QString &)> handler);

} // namespace MessageBridge
