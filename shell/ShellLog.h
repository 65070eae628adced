#pragma once

#include <QLoggingCategory>

// The shell's log: the files it opens and the texts of the messages it shows, as "info" lines of the category
// "parlivento.shell". Off by default; end-to-end tests and curious users switch it on with
// QT_LOGGING_RULES="parlivento.shell.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcShell)
