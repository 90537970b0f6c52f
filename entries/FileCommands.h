#pragma once
// What the entry-file commands decide without the window: the name to save under, an
// empty new file, and whether a file on disk may be written over. Each asks the user
// or tells of a failure through the message boxes.

#include <QString>
#include <functional>
#include <optional>

struct SaveName {
    enum Choice { Cancelled, Declined, Chosen };
    Choice choice;
    QString name;
};

// The name to save under, from what the save dialog gave ("" when cancelled). A name
// without the ".tbx" extension gets it, and an existing file of that name needs the
// user's consent (the dialog only asked about the name as typed). `exists`, when given,
// answers whether a file of that name exists (nullopt: the user gave up waiting, which
// cancels); otherwise the name is looked up here.
SaveName CheckedSaveName(QString name,
                         const std::function<std::optional<bool>(const QString&)>& exists = {});

// Creates `path` empty, or empties it. On failure the user is told and an existing file
// keeps its content.
bool CreateEmptyEntryFile(const QString& path);
// CreateEmptyEntryFile's message, for a creation done elsewhere (on a worker).
void ReportEntryFileNotCreated(const QString& path, const QString& error);

// Whether the list may be written over `path`: a file that another program changed since
// this one last read or wrote it, or that was not read completely, is replaced only
// when the user says so.
bool MayOverwriteEntryFile(const QString& path);
// MayOverwriteEntryFile's two halves: the question to ask before writing over `path`
// (empty when none is needed; this half looks at the file and may run on a worker), and
// asking it.
QString OverwriteQuestion(const QString& path);
bool MayOverwrite(const QString& question);
