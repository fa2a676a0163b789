#include "wizard/AddressListView.h"

namespace wizard {

TAddressListView::TAddressListView(settings::AddressBox& box, QWidget* parent) : QListWidget(parent), box_(box)
{
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_)
            return;
        box_.selected = row;
        emit selectionMoved();
    });
}

void TAddressListView::Refresh()
{
    refreshing_ = true;
    clear();
    for (const std::string& item : box_.items)
        addItem(QString::fromLocal8Bit(item));
    setCurrentRow(box_.selected);
    if (box_.selected < 0)
        clearSelection();
    refreshing_ = false;
}

} // namespace wizard
