#pragma once
// A list box of the wizard's address pages shown from its settings::AddressBox: the widget
// mirrors the box's items and selection, and a click in the widget selects in the box.

#include "settings/AddressBox.h"

#include <QListWidget>

namespace wizard {

class TAddressListView : public QListWidget {
    Q_OBJECT
public:
    TAddressListView(settings::AddressBox& box, QWidget* parent);
    // Shows the box's items and selection again.
    void Refresh();
    settings::AddressBox& Box() { return box_; }

signals:
    // The user selected an entry (a click or the keyboard).
    void selectionMoved();

private:
    settings::AddressBox& box_;
    bool refreshing_ = false;
};

} // namespace wizard
