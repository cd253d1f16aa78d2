#pragma once
// The application object of the window.
#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace rwt::oberflaeche {

// An error that escapes an event handler, a menu command or a timer is logged and shown over
// the main window, and the loop goes on.
class Anwendung : public QApplication {
public:
    Anwendung(int& argc, char** argv);
    bool notify(QObject* empfaenger, QEvent* ereignis) override;
    void setze_hauptfenster(QWidget* fenster) { hauptfenster_ = fenster; }

private:
    QPointer<QWidget> hauptfenster_;
};

} // namespace rwt::oberflaeche
