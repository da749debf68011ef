/*
 * Checks how the order form prices an order from the price list. The print price is multiplied by
 * the number of prints and the delivery price is added, shown in Label12, Label13 and Label11, and
 * Button1 (send) is enabled only for a priced, non-empty order. Helpers choose a combo box entry
 * and type a quantity into the grid's first column, each as a user would.
 */
#include "ui/OrderFormFixture.h"

namespace fotozam::ui {
namespace {

using test::ShownMessage;
using test::writeFile;

class PricesFormTest : public test::OrderFormFixture {
protected:
    QStringList amounts() { return {text("Label12"), text("Label13"), text("Label11")}; }
    bool sendable() { return control("Button1")->isEnabled(); }

    void choose(const char* list, const QString& item)
    {
        auto* box = control<QComboBox>(list);
        box->setCurrentText(item);
        // Setting the text alone does not emit `activated`, which the form listens to, so it is
        // emitted here by hand.
        emit box->activated(box->currentIndex());
    }

    void setQuantity(int row, const QString& quantity)
    {
        grid()->setCurrentIndex(grid()->model()->index(row, 0));
        test::type(grid(), quantity);
        // Return commits the edit, and only then is the total recomputed.
        QTest::keyClick(quantityEditor(), Qt::Key_Return);
    }
};

// Regression: on a desktop whose locale writes "." the laboratory's "0,45" read as 0, the totals
// showed 0.00 and the order could not be sent.
TEST_F(PricesFormTest, APolishPriceListReadsOnAnEnglishDesktop)
{
    // Amounts are shown with the desktop's separator, while the list's comma prices must still be
    // read.
    regional.decimalSeparator = ".";
    writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=Poczta\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\n");
    open();
    addFiles({photo("a.jpg")});
    EXPECT_EQ(amounts(), QStringList({"0.45", "5.00", "5.45"})) << "shown with the desktop's separator";
    EXPECT_TRUE(sendable());
}

TEST_F(PricesFormTest, TotalsFollowTheListAndTheChoices)
{
    writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=Poczta\r\n[Zdjecia]\r\nRozmiar=10,2x15,2\r\n");
    open();
    // With no photos: no print cost, and delivery at 5,00 is charged anyway.
    EXPECT_EQ(amounts(), QStringList({"0,00", "5,00", "5,00"}));
    EXPECT_FALSE(sendable());

    addFiles({photo("a.jpg"), photo("b.jpg")});
    setQuantity(0, "3");
    setQuantity(1, "2");
    // 3 + 2 prints at 0,45 give 2,25, and delivery at 5 brings the total to 7,25.
    EXPECT_EQ(amounts(), QStringList({"2,25", "5,00", "7,25"}));
    EXPECT_TRUE(sendable());

    choose("CBOdbior", "Osobisty");
    EXPECT_EQ(amounts(), QStringList({"2,25", "0,00", "2,25"}));
    choose("CBRozm", "30x45");
    // Five prints at 12,99 each give 64,95.
    EXPECT_EQ(amounts(), QStringList({"64,95", "0,00", "64,95"}));
    choose("CBRozm", "12,7x17,8");
    EXPECT_EQ(amounts(), QStringList({"0,00", "0,00", "0,00"})) << "a size without a price costs 0";
    EXPECT_FALSE(sendable());
    choose("CBRozm", "10,2x15,2");

    QTest::keyClick(control("CBPapier"), Qt::Key_Down);
    // A different paper leaves the print price as it was.
    EXPECT_EQ(amounts(), QStringList({"2,25", "0,00", "2,25"}));

    setQuantity(0, "0");
    setQuantity(1, "0");
    EXPECT_EQ(amounts(), QStringList({"0,00", "0,00", "0,00"}));
    EXPECT_FALSE(sendable()) << "nothing to print";

    setQuantity(1, "4");
    grid()->setCurrentIndex(grid()->model()->index(1, 1));
    QTest::mouseClick(control("SpeedButton2"), Qt::LeftButton);
    // Only the second photo has prints (4), and removing its row leaves nothing to print.
    EXPECT_EQ(amounts(), QStringList({"0,00", "0,00", "0,00"})) << "a removal recomputes";
    EXPECT_FALSE(sendable());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(PricesFormTest, APriceListOfTodayIsOutOfDateAndOneOfTomorrowIsNot)
{
    writeFile(folder.file("Ust.ini"), "[Dane]\r\nOdbior=Poczta\r\n");
    writePriceList("[Data]\nrok=2026\nmc=12\ndn=10\n[Cena]\n8,9x12,7=0,35\n30x45=12,99\n[Odbior]\nPoczta=5\n");
    open();
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(amounts(), QStringList({"0,00", "5,00", "5,00"}));

    // The expiry moves one day earlier than the list above, which was current. This one is
    // reported out of date and its delivery counts as 0.
    writePriceList("[Data]\nrok=2026\nmc=12\ndn=9\n[Cena]\n8,9x12,7=0,35\n30x45=12,99\n[Odbior]\nPoczta=5\n");
    restart();
    const ShownMessage outOfDate{ShownMessage::Dialog, "", "Cennik jest nieaktualny.", order::MessageIcon::Information};
    EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{outOfDate});
    EXPECT_EQ(amounts(), QStringList({"0,00", "0,00", "0,00"}));

    addFiles({photo("a.jpg")});
    EXPECT_FALSE(sendable());
    choose("CBRozm", "30x45");
    // Only 30x45 has a price in this list, and delivery stays 0 while the list is out of date.
    EXPECT_EQ(amounts(), QStringList({"12,99", "0,00", "12,99"})) << "a chosen size is priced, the shipping stays 0";
    EXPECT_TRUE(sendable());
}

TEST_F(PricesFormTest, AnExpiryDayThatDoesNotExistIsReportedAndNothingIsSendable)
{
    // Month 2 has no day 30, so building the expiry date fails with a box and everything stays at
    // 0.
    writePriceList("[Data]\nrok=2027\nmc=2\ndn=30\n[Cena]\n8,9x12,7=0,35\n[Odbior]\nOsobisty=5\n");
    open();
    const ShownMessage invalidDay{ShownMessage::Box, "Fotozam", "Invalid argument to date encode.", order::MessageIcon::Error};
    EXPECT_EQ(dialogs.messages, std::vector<ShownMessage>{invalidDay});
    EXPECT_EQ(amounts(), QStringList({"0,00", "0,00", "0,00"}));
    addFiles({photo("a.jpg")});
    EXPECT_FALSE(sendable());
    // The form stays open after the error.
    EXPECT_TRUE(form->isVisible());
}

} // namespace
} // namespace fotozam::ui
