#pragma once
// The file and folder dialogs: each returns the chosen path, or "" when cancelled.

#include <QString>

class QWidget;

class cls_Dialog {
public:
    QString ShowOpenFile(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                         const QString& DefaultFileName, const QString& DialogTitle);
    QString ShowSaveFile(QWidget* hwnd, const QString& Filter, const QString& DefaultDir,
                         const QString& DefaultFileName, const QString& DialogTitle);
    QString ShowOpenFolder(QWidget* hwnd, const QString& DialogTitle);
};
