/*
 * Puts a setup manager into a plugin under the "SetupManager" symbol, adds the task and hands the
 * description to the install fixture. start enters that task. MessageBoxAnswer polls every 10 ms
 * for a modal message box, keeps its text, accepts it and stops polling, so it answers only one
 * box. DialogAnswer replaces the file dialog runner while it lives, records how each dialog was
 * set up and answers with its path.
 */
#include "setupwizard.h"

SetupWizard::SetupWizard(const QString &description)
{
    plugin->setPointerSymbol(QStringLiteral("SetupManager"), setupManager);
    plugin->addAction(action);
    install.describe(description, setupManager);
}

void SetupWizard::start()
{
    install.enter(action);
}

TUlkPluginPage *SetupWizard::shownPage() const
{
    // Null when the shown widget is not a frame.
    const auto *frame = qobject_cast<TUlkFrame *>(widget.currentWidget());
    return frame ? frame->page() : nullptr;
}

bool SetupWizard::nextEnabled() const
{
    // Needs at least one recorded enableNext signal; the first argument is the enabled state.
    return nexts.last().first().toBool();
}

MessageBoxAnswer::MessageBoxAnswer()
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        m_text = box->text();
        m_timer.stop();
        box->accept();
    });
    m_timer.start();
}

QString MessageBoxAnswer::text() const
{
    return m_text;
}

DialogAnswer::DialogAnswer(const QString &path)
    : m_path(path)
{
    stpSetFileDialogRunner([this](QFileDialog &dialog) {
        ++asked;
        seen = { dialog.objectName(), dialog.windowTitle(), dialog.fileMode(),
            dialog.testOption(QFileDialog::ShowDirsOnly), dialog.nameFilters(),
            dialog.directory().absolutePath() };
        return m_path;
    });
}

DialogAnswer::~DialogAnswer()
{
    // An empty runner restores the normal dialogs once the answer object is gone.
    stpSetFileDialogRunner({});
}

void DialogAnswer::setPath(const QString &path)
{
    m_path = path;
}
