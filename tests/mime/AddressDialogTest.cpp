#include "mime/msaddred.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace mime;

namespace {

// Answers the next modal address dialog: types the texts, then presses the button.
void AnswerDialog(const QString& address, const QString& name, const QString& button)
{
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<TMailAddressDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Address");
        dialog->AddressEdit()->setText(address);
        dialog->NameEdit()->setText(name);
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text() == button)
                b->click();
    });
}

} // namespace

TEST(TMailAddressDlg, OkCopiesTheEditedTextsBack)
{
    TmsMailAddress address("old@example.com", "Old");
    AnswerDialog("new@example.com", "New Name", "OK");
    EXPECT_TRUE(EditMailAddress(address));
    EXPECT_EQ(address.Address(), "new@example.com");
    EXPECT_EQ(address.Name(), "New Name");
}

TEST(TMailAddressDlg, CancelLeavesTheAddressAlone)
{
    TmsMailAddress address("old@example.com", "Old");
    AnswerDialog("new@example.com", "New", "Cancel");
    EXPECT_FALSE(EditMailAddress(address));
    EXPECT_EQ(address.Address(), "old@example.com");
    EXPECT_EQ(address.Name(), "Old");
}

TEST(TMailAddressDlg, FieldsAreLabelledAndLimited)
{
    TMailAddressDlg dialog;
    QStringList labels;
    for (auto* label : dialog.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains("Address"));
    EXPECT_TRUE(labels.contains("Name"));
    dialog.NameEdit()->setText(QString(300, 'n'));
    EXPECT_EQ(dialog.Address().Name().size(), 255u);
}
