#include "platform/QtFileDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace platform {

namespace {

// "Text Files (*.TXT *.txt)": file names on this system are case-sensitive, so each pattern is
// offered in both cases to match the files people actually have.
QString filterText(const FileFilter& filter)
{
    QStringList patterns;
    for (const std::string& p : filter.patterns) {
        const QString pattern = QString::fromLocal8Bit(p);
        for (const QString& form : {pattern, pattern.toLower(), pattern.toUpper()})
            if (!patterns.contains(form))
                patterns << form;
    }
    return QString::fromLocal8Bit(filter.name) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
           QLatin1Char(')');
}

} // namespace

std::optional<SaveChoice> QtFileDialogs::saveFile(const SaveRequest& request)
{
    QFileDialog dialog(QApplication::activeWindow(), QString::fromLocal8Bit(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: it reports filter changes, so the proposed name can follow the filter.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    QStringList filters;
    for (const FileFilter& f : request.filters)
        filters << filterText(f);
    dialog.setNameFilters(filters);
    const QString defaultExtension = QString::fromLocal8Bit(request.defaultExtension);
    dialog.setDefaultSuffix(defaultExtension);
    const QFileInfo proposed(QString::fromLocal8Bit(request.proposedPath));
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());

    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& chosen) {
        const int index = static_cast<int>(filters.indexOf(chosen));
        if (index < 0)
            return;
        const QString ext = QString::fromLocal8Bit(FilterExtension(request.filters[static_cast<size_t>(index)]));
        dialog.setDefaultSuffix(ext.isEmpty() ? defaultExtension : ext);
        if (ext.isEmpty())
            return;
        // The name typed so far takes the extension of the filter chosen.
        const QStringList typed = dialog.selectedFiles();
        if (typed.isEmpty())
            return;
        const QFileInfo name(typed.front());
        const QString base = name.suffix().isEmpty() ? name.fileName() : name.completeBaseName();
        if (!base.isEmpty())
            dialog.selectFile(base + QLatin1Char('.') + ext);
    });

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.path = dialog.selectedFiles().front().toLocal8Bit().toStdString();
    choice.filterIndex = std::max(0, static_cast<int>(filters.indexOf(dialog.selectedNameFilter())));
    return choice;
}

} // namespace platform
