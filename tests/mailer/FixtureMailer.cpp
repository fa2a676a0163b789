// A small mail program for the mail collection tests: a main window with a menu bar, a nested
// menu and a "Get Messages" item. Every chosen item appends its text and a line end to the file
// named by $FIXTURE_MAIL_MARKER; at start it appends "started in " + its working directory.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

void mark(const QString& line)
{
    QFile marker(qEnvironmentVariable("FIXTURE_MAIL_MARKER", "fixture-mail.log"));
    if (marker.open(QIODevice::Append))
        marker.write((line + "\n").toUtf8());
}

QAction* markingItem(QMenu* menu, const QString& text)
{
    QAction* action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, action, [action] { mark(action->text().remove('&')); });
    return action;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("fixturemail");
    mark("started in " + QDir::currentPath());

    QMainWindow window;
    window.setWindowTitle("Inbox - Fixture Mail");
    window.setCentralWidget(new QLabel("No messages"));
    QMenu* file = window.menuBar()->addMenu("&File");
    markingItem(file, "&Get Messages")->setShortcut(QKeySequence("Ctrl+G"));
    file->addSeparator();
    markingItem(file, "&Quit");
    QMenu* message = window.menuBar()->addMenu("&Message");
    QMenu* receive = message->addMenu("&Receive");
    markingItem(receive, "From &All Accounts");
    markingItem(receive, "From alice at pop.example.test");
    markingItem(message, "&Compose");
    QAction* sendAll = window.menuBar()->addAction("Send &All");
    QObject::connect(sendAll, &QAction::triggered, sendAll, [] { mark("Send All"); });
    window.menuBar()->addMenu("&Help");
    window.resize(480, 320);
    window.show();
    return QApplication::exec();
}
