#pragma once

class QCoreApplication;

// Qt's own windows (file and print dialogs, calendar, standard buttons, context menus) speak German:
// loads Qt's German translations from the Qt installation and makes German the default locale. Call once,
// right after the application object exists. False when no translation could be loaded; the windows then
// stay in Qt's English.
bool InstallQtGermanTranslations(QCoreApplication &app);
