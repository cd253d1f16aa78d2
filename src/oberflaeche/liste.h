#pragma once
// What the window's list views and labels share: columns that share out the view's width, quiet
// labels, and labels that cut a long text short with its whole text as tooltip.
#include <QObject>
#include <QString>

#include <functional>

#include <span>
#include <string_view>

class QAbstractItemModel;
class QEvent;
class QLabel;
class QTreeView;
class QWidget;

namespace rwt::oberflaeche {

// Quiet text: the hue of the window's grey, dark enough for 4.5 : 1 on its background.
inline constexpr std::string_view FARBE_LEISE = "#626c79";

// Hands the events of the watched objects to a function; true swallows the event.
class Beobachter : public QObject {
public:
    using Behandlung = std::function<bool(QObject*, QEvent*)>;
    Beobachter(QObject* eltern, Behandlung behandlung)
        : QObject(eltern), behandlung_(std::move(behandlung)) {}
    bool eventFilter(QObject* objekt, QEvent* ereignis) override {
        return behandlung_(objekt, ereignis);
    }

private:
    Behandlung behandlung_;
};

struct Spalte {
    std::string_view titel;  // German; the model gives the header text
    int breite;              // wished width in pixels
    bool waechst;            // takes a share of any extra width
    std::string_view muster; // the text that must stay readable in it at the smallest width
};

// A flat list view of `modell` whose columns share out its width: extra width goes to the
// growing columns; a shortfall is taken from the fixed columns first, down to their sample
// text, then from the growing ones, so that a spot's kind stays readable longest.
QTreeView* liste_mit(QWidget* eltern, QAbstractItemModel* modell, std::span<const Spalte> spalten);

// The label in the quiet text colour.
QLabel* leise(QLabel* etikett);

// Shows `text` in one line, cut short at the end where it does not fit; the whole text is then
// its tooltip.
void elidiert(QLabel* etikett, const QString& text);

} // namespace rwt::oberflaeche
