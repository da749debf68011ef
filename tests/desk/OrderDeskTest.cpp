/*
 * Drives OrderDesk, the logic behind the order window, with files in a temporary folder, a fixed
 * clock and Polish regional settings. The fixture writes the price list ".setcen.txt" and opens
 * the desk as the program does: openFolders, then readFiles, recording the folder problem, the
 * Opening report and every totalsChanged call. Tests then add photos, set choices and customer
 * fields, and check totals, refusals, notices about added files, kept settings, remembered session
 * limits, paper fill, price-list downloads and the end of a sending. LeftOrderChoiceTest writes a
 * journal of an unfinished order and scripted answers, and records the transmissions the window
 * would start instead of running them.
 */
#include "desk/OrderDesk.h"

#include "common/Cp1250.h"
#include "common/Paths.h"
#include "support/FixedClock.h"
#include "support/RecordingProgress.h"
#include "support/ScriptedDialogs.h"
#include "support/ScriptedHttpServer.h"
#include "support/StandInPhoto.h"
#include "support/TempFolder.h"
#include "transmission/JpegCopies.h"
#include "transmission/OrderJournal.h"
#include "transmission/SentOrders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::desk {
namespace {

using test::ShownMessage;
using test::writeFile;
using Kind = AdditionNotice::Kind;

// A list dated after the fixed clock's day, so it counts as current. It has three print sizes and
// two pickups, "Osobisty" at 0 and "Poczta" at 5. Its lines end in LF alone, and iniBytes turns
// them into the laboratory's form.
constexpr const char* kCurrentPrices = "[Data]\nrok=2027\nmc=1\ndn=31\n[Cena]\n8,9x12,7=0,35\n10,2x15,2=0,45\n30x45=12,99\n"
                                       "[Odbior]\nOsobisty=0\nPoczta=5\n";

// Lines in UTF-8 as the laboratory writes them: CR LF, code page 1250.
std::string iniBytes(std::string lines)
{
    // After each replacement the search resumes two bytes on, past the inserted "\r\n", so the
    // same LF is never replaced twice.
    for (auto at = lines.find('\n'); at != std::string::npos; at = lines.find('\n', at + 2))
        lines.replace(at, 1, "\r\n");
    // The conversion to code page 1250 comes after the line ends are changed, so the bytes are
    // those the desk reads from disk.
    return cp1250::fromUtf8(lines);
}

// A desk opened on a fresh folder, as the program opens it; the price list unless a test writes another.
class OrderDeskTest : public ::testing::Test {
protected:
    // Each call replaces the desk. The price list is written only when none exists, so a list a
    // test wrote, or one kept from an earlier open, stays.
    OrderDesk& open(const std::string& prices = kCurrentPrices)
    {
        if (!std::filesystem::exists(pathOf(folder.file(".setcen.txt"))))
            writeFile(folder.file(".setcen.txt"), iniBytes(prices));
        // executablePath lies inside the temporary folder, which makes that folder the program's
        // folder. ownFolder stays empty unless a test sets it before calling open.
        desk = std::make_unique<OrderDesk>(DeskEnvironment{.clock = clock, .regional = Regional::polish(),
                                                           .executablePath = folder.file("fotozam"),
                                                           .ownFolder = ownFolder});
        // The handler is set before the opening calls, so any change of totals they cause is
        // counted too.
        desk->totalsChanged = [this] { ++totalsChanges; };
        folderProblem = desk->openFolders();
        opening = desk->readFiles();
        return *desk;
    }

    std::string photo(const std::string& relativePath)
    {
        const std::string path = folder.file(relativePath);
        std::filesystem::create_directories(pathOf(path).parent_path());
        writeFile(path, test::standInJpeg());
        return path;
    }

    // Fills each field that refusal() checks, so every case of TheFirstMissingItemRefusesTheOrder
    // starts from a complete customer.
    void fillCustomer()
    {
        desk->setCustomerField(CustomerField::FirstName, "Łukasz");
        desk->setCustomerField(CustomerField::Surname, "Żółkiewski");
        desk->setCustomerField(CustomerField::Address, "ul. Długa 1\n00-001 Warszawa");
        desk->setCustomerField(CustomerField::Email, "lukasz@example.com");
        desk->setCustomerField(CustomerField::Phone, "600 100 200");
    }

    test::TempFolder folder;
    // Every date check compares with this fixed moment, so whether a list is out of date never
    // depends on when the tests run.
    test::FixedClock clock{{2026, 12, 9, 10, 0, 0, 0}};
    std::string ownFolder;
    std::unique_ptr<OrderDesk> desk;
    std::optional<std::string> folderProblem;
    Opening opening;
    // Counts totalsChanged calls, so a test can tell that the window was asked to repaint.
    int totalsChanges = 0;
};

TEST_F(OrderDeskTest, TotalsFollowThePriceListTheChoicesAndThePrints)
{
    // Each row writes its own list and kept choices; the amounts are photos, shipping and total.
    // For example, "prints and post" orders 3 and 2 prints of 10,2x15,2 at 0,45, so 5 × 0,45 =
    // 2,25, and Poczta adds 5,00, giving 7,25. A list's price written with a point is still read:
    // 3 × 0,5 = 1,50 plus 7,50 gives 9,00. An unpriced size, or a list dated on the clock's own
    // day, gives zeros and a SendBlock.
    const struct {
        const char* what;
        std::string prices;
        std::string pickup;
        std::string printSize;
        std::vector<int> prints;
        std::array<const char*, 3> amounts;
        std::optional<SendBlock> blocked;
    } cases[] = {
        {"an empty order", kCurrentPrices, "Osobisty", "8,9x12,7", {}, {"0,00", "0,00", "0,00"}, SendBlock::NoPhotos},
        {"prints and post", kCurrentPrices, "Poczta", "10,2x15,2", {3, 2}, {"2,25", "5,00", "7,25"}, std::nullopt},
        {"a large size", kCurrentPrices, "Osobisty", "30x45", {1}, {"12,99", "0,00", "12,99"}, std::nullopt},
        {"no prints", kCurrentPrices, "Poczta", "8,9x12,7", {0}, {"0,00", "5,00", "5,00"}, SendBlock::NoPrints},
        {"a size the list does not price", kCurrentPrices, "Osobisty", "24x30", {2}, {"0,00", "0,00", "0,00"},
         SendBlock::NoPriceForPrintSize},
        {"prices written with a point", "[Data]\nrok=2027\nmc=1\ndn=31\n[Cena]\n8,9x12,7=0.5\n[Odbior]\nPoczta=7.5\n",
         "Poczta", "8,9x12,7", {3}, {"1,50", "7,50", "9,00"}, std::nullopt},
        {"an out-of-date list prices nothing", "[Data]\nrok=2026\nmc=12\ndn=9\n[Cena]\n8,9x12,7=0,35\n[Odbior]\nPoczta=5\n",
         "Poczta", "8,9x12,7", {1}, {"0,00", "0,00", "0,00"}, SendBlock::PriceListOutOfDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder fresh;
        // Ust.ini holds the pickup and print size kept from an earlier start, which the desk reads
        // as the customer's choices.
        writeFile(fresh.file(".setcen.txt"), iniBytes(c.prices));
        writeFile(fresh.file("Ust.ini"), iniBytes("[Dane]\nOdbior=" + c.pickup + "\n[Zdjecia]\nRozmiar=" + c.printSize + "\n"));
        // This desk is built directly rather than through open, so it has no own folder and does
        // not touch the fixture's folder.
        OrderDesk orderDesk({.clock = clock, .regional = Regional::polish(), .executablePath = fresh.file("fotozam")});
        orderDesk.openFolders();
        orderDesk.readFiles();
        // Each photo is added on its own and its quantity stored as text by row index, in the form
        // the grid hands it over.
        for (std::size_t i = 0; i < c.prints.size(); ++i) {
            const std::string path = fresh.file("p" + std::to_string(i) + ".jpg");
            writeFile(path, test::standInJpeg());
            orderDesk.addFiles({path});
            orderDesk.storeQuantity(static_cast<int>(i), std::to_string(c.prints[i]));
        }
        const Totals totals = orderDesk.totals();
        EXPECT_EQ(totals.photos, c.amounts[0]);
        EXPECT_EQ(totals.shipping, c.amounts[1]);
        EXPECT_EQ(totals.total, c.amounts[2]);
        EXPECT_EQ(totals.blocked, c.blocked);
    }
}

TEST_F(OrderDeskTest, AChoiceReadsItsPriceAndTheOrderCarriesTheShownAmounts)
{
    open();
    desk->addFiles({photo("a.jpg"), photo("b.jpg")});
    desk->choosePickup("Poczta");
    desk->choosePrintSize("10,2x15,2");
    desk->choosePaper("Matowy");
    fillCustomer();
    desk->setCustomerField(CustomerField::Remarks, "Proszę o szybką realizację");

    // Two photos count one print each by default, so 2 × 0,45 for 10,2x15,2 gives 0,90, and
    // Poczta's 5,00 brings the total to 5,90.
    const transmission::Order order = desk->order();
    EXPECT_EQ(order.details.photosPrice, "0,90");
    EXPECT_EQ(order.details.shippingPrice, "5,00");
    EXPECT_EQ(order.details.totalPrice, "5,90");
    EXPECT_EQ(order.details.pickup, "Poczta");
    EXPECT_EQ(order.details.printSize, "10,2x15,2");
    EXPECT_EQ(order.details.paper, "Matowy");
    EXPECT_EQ(order.details.firstName, "Łukasz");
    EXPECT_EQ(order.details.address, "ul. Długa 1\n00-001 Warszawa");
    EXPECT_EQ(order.details.remarks, "Proszę o szybką realizację");
    // programDir is the executable's folder with a trailing delimiter.
    EXPECT_EQ(order.programDir, EnsureTrailingDelimiter(folder.path()));
    EXPECT_GT(totalsChanges, 0) << "the window is told to repaint";
}

TEST_F(OrderDeskTest, ThePricesOfAnOutOfDateListComeOnlyFromTheCustomersChoices)
{
    // The list is dated before the fixed clock, so opening reports it out of date, and Ust.ini
    // keeps only a pickup, so no print size has yet been read.
    writeFile(folder.file(".setcen.txt"), iniBytes("[Data]\nrok=2026\nmc=1\ndn=1\n[Cena]\n8,9x12,7=0,35\n[Odbior]\nPoczta=5\n"));
    writeFile(folder.file("Ust.ini"), iniBytes("[Dane]\nOdbior=Poczta\n"));
    open();
    EXPECT_TRUE(opening.priceListOutOfDate);
    EXPECT_TRUE(opening.updateOldPriceList) << "the laboratory serves a list by default";
    desk->addFiles({photo("a.jpg")});
    EXPECT_EQ(desk->totals().total, "0,00");
    // With nothing chosen since opening, the total stays 0,00 and the window is offered an update
    // of the list.
    EXPECT_TRUE(desk->totals().offerPriceListUpdate);
    // As the designed lists do, a choice reads the list as it is.
    desk->choosePrintSize("8,9x12,7");
    // Choosing the size reads its 0,35 from the out-of-date list, and the order is no longer
    // blocked.
    EXPECT_EQ(desk->totals().photos, "0,35");
    EXPECT_FALSE(desk->totals().blocked);
}

TEST_F(OrderDeskTest, APriceListWithoutACalendarDayIsToldAndCountsAsOutOfDate)
{
    // February has no 30th day, so building the list's date fails with the message checked next,
    // and totals stay blocked as if the list were out of date.
    open("[Data]\nrok=2027\nmc=2\ndn=30\n[Cena]\n8,9x12,7=0,35\n");
    ASSERT_TRUE(opening.priceListDateError);
    EXPECT_EQ(*opening.priceListDateError, "Invalid argument to date encode");
    EXPECT_FALSE(opening.priceListOutOfDate) << "told once, as the error";
    EXPECT_EQ(desk->totals().blocked, SendBlock::PriceListOutOfDate);
}

TEST_F(OrderDeskTest, AFolderThatCannotBeWrittenShowsPricesButKeepsAndSendsNothing)
{
    // ownFolder points at a plain file named "plik", so the own folder cannot be used and
    // openFolders reports a problem.
    writeFile(folder.file("plik"), "");
    ownFolder = EnsureTrailingDelimiter(folder.file("plik"));
    writeFile(folder.file(".setcen.txt"), iniBytes(kCurrentPrices));
    open();
    ASSERT_TRUE(folderProblem);
    desk->addFiles({photo("a.jpg")});
    // Prices still come from the list in the program's folder, but sending is blocked and no
    // update of the list is offered.
    EXPECT_EQ(desk->totals().photos, "0,35") << "the laboratory's list prices the order";
    EXPECT_EQ(desk->totals().blocked, SendBlock::OwnFolderNotWritable);
    EXPECT_FALSE(desk->totals().offerPriceListUpdate);
    // With the own folder unusable, close must still return without throwing.
    EXPECT_NO_THROW(desk->close()) << "nothing is written, nothing fails";
}

TEST_F(OrderDeskTest, TheFirstMissingItemRefusesTheOrder)
{
    open();
    // Each case starts from a complete customer and clears or spoils one field, and the refusal
    // names that field. A half-typed address that is not empty counts as missing but sets
    // mailTyped, which an empty field does not.
    const struct {
        CustomerField cleared;
        std::string value;
        MissingItem missing;
        bool mailTyped;
    } cases[] = {
        {CustomerField::FirstName, "", MissingItem::FirstName, false},
        {CustomerField::Surname, "", MissingItem::Surname, false},
        {CustomerField::Email, "", MissingItem::Email, false},
        {CustomerField::Email, "lukasz@", MissingItem::Email, true},
        {CustomerField::Address, "", MissingItem::Address, false},
        {CustomerField::Phone, "", MissingItem::Phone, false},
    };
    // One photo is added first, so each refusal in the loop comes from the customer fields rather
    // than from an empty list.
    desk->addFiles({photo("a.jpg")});
    for (const auto& c : cases) {
        fillCustomer();
        desk->setCustomerField(c.cleared, c.value);
        const auto refusal = desk->refusal();
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->item, c.missing);
        EXPECT_EQ(refusal->mailTyped, c.mailTyped);
    }
    fillCustomer();
    EXPECT_FALSE(desk->refusal());
    // With the customer complete and the only photo removed, the refusal falls to Photos.
    desk->removeCurrentPhoto();
    ASSERT_TRUE(desk->refusal());
    EXPECT_EQ(desk->refusal()->item, MissingItem::Photos);
}

TEST_F(OrderDeskTest, AdditionsTellWhatTheyLeftOutAndWhatWasThereAlready)
{
    open();
    const std::string a = photo("a.jpg");
    photo("wakacje/b.JPG");
    photo("wakacje/c.heic");
    photo("wakacje/opis.txt");
    photo("wakacje/.hidden");
    const std::string wakacje = folder.file("wakacje");

    // A first addition that leaves nothing out gives no notice at all.
    EXPECT_TRUE(desk->addFiles({a}).empty());
    const auto again = desk->addFiles({a});
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].kind, Kind::FileAddedBefore);
    EXPECT_EQ(again[0].path, a);

    // The folder gives b.JPG, with its extension in upper case, and c.heic. opis.txt is named as
    // left out, and .hidden is skipped without a notice, so the list holds 3 photos.
    const auto first = desk->addFolder(wakacje);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].kind, Kind::LeftOut);
    EXPECT_EQ(first[0].names, std::vector<std::string>{"opis.txt"}) << "hidden files are the system's";
    EXPECT_EQ(desk->photos().recordCount(), 3);
    // Record 1 is the first photo from the folder, and its Kat field holds that folder with a
    // trailing delimiter.
    EXPECT_EQ(desk->photos().record(1).Kat, EnsureTrailingDelimiter(wakacje));

    // With a trailing delimiter added, the same folder is still recognised as added before.
    const auto twice = desk->addFolder(EnsureTrailingDelimiter(wakacje));
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice[0].kind, Kind::FolderAddedBefore);

    // addDropped takes the dropped files and then the dropped folders. Its notices come in the
    // order checked below: files already listed, files left out, then folders already added. Only
    // d.png is new, which brings the count to 4.
    const auto dropped = desk->addDropped({photo("d.png"), folder.file("wakacje/opis.txt"), a}, {wakacje});
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[0].kind, Kind::FileAddedBefore);
    EXPECT_EQ(dropped[1].kind, Kind::LeftOut);
    EXPECT_EQ(dropped[1].names, std::vector<std::string>{"opis.txt"});
    EXPECT_EQ(dropped[2].kind, Kind::FolderAddedBefore);
    EXPECT_EQ(desk->photos().recordCount(), 4);
}

// Regression: a file with a photo's name but no photo's bytes (a letter saved as .jpg, a video as
// .heic) went into the list, and the order stopped at send time. It is named when it is added.
TEST_F(OrderDeskTest, AFileWhoseBytesAreNoPhotoIsLeftOutWhenAdded)
{
    open();
    const std::string letter = folder.file("lato/list.jpg");
    photo("lato/a.jpg");
    writeFile(letter, "Dear laboratory,");
    // Each of these three has a photo's extension but content that is no photo, and all must be
    // turned away; a.jpg beside them is a real photo.
    writeFile(folder.file("lato/film.heic"), std::string("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24));
    writeFile(folder.file("lato/empty.png"), "");
    const auto chosen = desk->addFiles({letter});
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].kind, Kind::LeftOut);
    EXPECT_EQ(chosen[0].names, std::vector<std::string>{"list.jpg"});

    // The dropped files share one notice, with notes.txt first and then list.jpg. The folder gets
    // its own notice listing its three bad files, so list.jpg is named in both. Only a.jpg ends up
    // in the list.
    const auto dropped = desk->addDropped({letter, folder.file("lato/notes.txt")}, {folder.file("lato")});
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].names, (std::vector<std::string>{"notes.txt", "list.jpg"})) << "one notice for the dropped files";
    EXPECT_EQ(dropped[1].kind, Kind::LeftOut);
    EXPECT_EQ(dropped[1].names, (std::vector<std::string>{"list.jpg", "film.heic", "empty.png"}));
    EXPECT_EQ(desk->photos().recordCount(), 1);
}

// Regression: a 90-byte WebP of 16383x16383 took 2.6 GB to convert, and an 8 GB laptop killed the
// program. A photo of more pixels than any camera's is named when it is added, from its header.
TEST_F(OrderDeskTest, APhotoBeyondAnyCameraIsNamedWhenAdded)
{
    open();
    // bigEndian writes four bytes with the most significant first, as PNG stores its sizes.
    // littleEndian24 writes three bytes with the least significant first, as the WebP extended
    // header stores its sizes.
    const auto bigEndian = [](std::uint32_t n) {
        return std::string{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    };
    const auto littleEndian24 = [](std::uint32_t n) {
        return std::string{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16)};
    };
    // A PNG header only: the signature, the IHDR chunk's length 13, a width and height of 15000,
    // the remaining header fields and a CRC of 0. The size is read from the header alone.
    const std::string png = "\x89PNG\r\n\x1a\n" + bigEndian(13) + "IHDR" + bigEndian(15000) + bigEndian(15000)
                            + std::string("\x08\x02\0\0\0", 5) + bigEndian(0);
    // A WebP of the extended kind whose canvas size is stored as width and height minus one, so
    // 16382 stands for 16383 pixels.
    const std::string webp = "RIFF" + std::string("\x1e\0\0\0", 4) + "WEBPVP8X" + std::string("\x0a\0\0\0", 4)
                             + std::string(4, '\0') + littleEndian24(16382) + littleEndian24(16382) + std::string(8, '\0');
    writeFile(folder.file("huge.png"), png);
    writeFile(folder.file("huge.webp"), webp);
    // Both oversize files share one TooLarge notice in the order given, and a.jpg passed beside
    // them is still added.
    const auto notices = desk->addFiles({folder.file("huge.png"), folder.file("huge.webp"), photo("a.jpg")});
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, Kind::TooLarge);
    EXPECT_EQ(notices[0].names, (std::vector<std::string>{"huge.png", "huge.webp"}));
    EXPECT_EQ(desk->photos().recordCount(), 1);
}

TEST_F(OrderDeskTest, RemovalsComeBackWhereTheyWereUnlessAddedAgain)
{
    open();
    // The quantity 4 on b makes b's row differ from the defaults before it is removed.
    desk->addFiles({photo("a.jpg"), photo("b.jpg"), photo("c.jpg")});
    desk->storeQuantity(1, "4");
    desk->selectPhoto(1);
    // b is removed first, then a, so the removals are undone in the order a, then b.
    desk->removeCurrentPhoto();
    desk->selectPhoto(0);
    desk->removeCurrentPhoto();
    EXPECT_EQ(desk->photos().recordCount(), 1);

    // The last removal comes back first, at its old row 0.
    EXPECT_TRUE(desk->restoreRemovedPhoto());
    EXPECT_EQ(desk->photos().record(0).Plik, folder.file("a.jpg"));
    // b is added again by hand, so its removal cannot be undone. The first restore drops b's entry
    // and returns false, and the second finds nothing left.
    desk->addFiles({folder.file("b.jpg")});
    EXPECT_FALSE(desk->restoreRemovedPhoto()) << "b is in the list already";
    EXPECT_FALSE(desk->restoreRemovedPhoto()) << "nothing more to undo";
    EXPECT_EQ(desk->photos().recordCount(), 3);

    // The last ten removals are kept, no more.
    for (int i = 0; i < 12; ++i)
        desk->addFiles({photo("n" + std::to_string(i) + ".jpg")});
    // Each call removes the current photo; of twelve removals only the last ten can be restored.
    for (int i = 0; i < 12; ++i)
        desk->removeCurrentPhoto();
    int restored = 0;
    while (desk->restoreRemovedPhoto())
        ++restored;
    EXPECT_EQ(restored, 10);
}

TEST_F(OrderDeskTest, ARecordStartedInTheGridIsTurnedAway)
{
    open();
    // A record the grid starts on its own is refused: the list stays empty and in Browse state.
    desk->startNewRecord();
    EXPECT_EQ(desk->photos().recordCount(), 0);
    EXPECT_EQ(desk->photos().state(), order::PhotoList::State::Browse);
}

TEST_F(OrderDeskTest, TheCustomersDataChoicesAndPhotoFolderAreKeptForTheNextStart)
{
    open();
    fillCustomer();
    desk->choosePickup("Poczta");
    desk->choosePrintSize("30x45");
    desk->choosePaper("Matowy");
    // close saves the customer's data, the choices and this photo folder; the next open reads them
    // back into a new desk.
    desk->rememberPhotoFolder(folder.path());
    desk->close();

    open();
    EXPECT_EQ(desk->customer().surname, "Żółkiewski");
    EXPECT_EQ(desk->customer().address, "ul. Długa 1\n00-001 Warszawa");
    EXPECT_EQ(desk->choices().pickup, "Poczta");
    EXPECT_EQ(desk->choices().printSize, "30x45");
    EXPECT_EQ(desk->choices().paper, "Matowy");
    EXPECT_EQ(desk->photoFolderToOpen(), folder.path());
    // Shipping shows 5,00 at once, because the kept pickup is priced when the files are read.
    EXPECT_EQ(desk->totals().shipping, "5,00") << "the kept pickup is priced";

    // A kept choice the lists do not hold selects the first; letter case does not matter.
    writeFile(folder.file("Ust.ini"), iniBytes("[Dane]\nOdbior=POCZTA\n[Zdjecia]\nRozmiar=11x11\nPapier=matowy\n"));
    open();
    EXPECT_EQ(desk->choices().pickup, "Poczta");
    // The size 11x11 is not in the list, so the first size, 8,9x12,7, is chosen. "POCZTA" and
    // "matowy" match without letter case and come back in the lists' own spelling.
    EXPECT_EQ(desk->choices().printSize, "8,9x12,7");
    EXPECT_EQ(desk->choices().paper, "Matowy");
}

// A photo folder an earlier version kept in a file of its own is taken over once.
TEST_F(OrderDeskTest, ThePhotoFolderOfAnEarlierVersionIsTakenOver)
{
    // The old file holds the folder followed by a line feed, which must not become part of the
    // folder. Opening must also write the folder into ".ustawienia-programu", as
    // parseProgramSettings shows.
    writeFile(folder.file(".ostatni-katalog-zdjec"), folder.path() + "\n");
    open();
    EXPECT_EQ(desk->photoFolderToOpen(), folder.path());
    EXPECT_EQ(parseProgramSettings(test::readFile(folder.file(".ustawienia-programu"))).lastPhotoFolder, folder.path());
}

// A server that refused a further login is remembered, by server and account, and the next orders
// to it ask for no more sessions than it took; the laboratory's number stays the ceiling.
TEST_F(OrderDeskTest, AServersLimitOfSessionsIsRememberedForTheNextOrders)
{
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nHost=ftp.lab.example\nPort=2121\nPolaczenia=6\n"));
    open();
    transmission::Order first = desk->order();
    // With Polaczenia=6 the order starts at 6 sessions and may grow to no more than 6.
    EXPECT_EQ(std::pair(first.sessions, first.mostSessions), std::pair(6, 6));
    ASSERT_TRUE(first.sessionLimitFound);
    // sessionLimitFound is a callback carried by the order. Calling it with 2 stands for a server
    // that took only two logins.
    first.sessionLimitFound(2);

    open();
    // A new desk, opened again, starts at the remembered 2.
    EXPECT_EQ(desk->order().sessions, 2);
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nHost=ftp.lab.example\nPort=2122\nPolaczenia=6\n"));
    open();
    // A different port counts as another server, so no limit is remembered for it.
    EXPECT_EQ(desk->order().sessions, 6) << "another server on the host";
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nHost=ftp.lab.example\nPort=2121\nPolaczenia=1\n"));
    open();
    // The laboratory's 1 is below the remembered 2, so both the start and the ceiling become 1.
    EXPECT_EQ(desk->order().sessions, 1);
    EXPECT_EQ(desk->order().mostSessions, 1);
}

// Without the laboratory's number the sessions start at three and may grow to eight, or to the
// server's limit once it is known.
TEST_F(OrderDeskTest, WithoutTheLaboratorysNumberTheSessionsGrowUpToTheServersLimit)
{
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nHost=ftp.lab.example\n"));
    open();
    transmission::Order first = desk->order();
    // With no Polaczenia key the sessions start at 3 with a ceiling of 8.
    EXPECT_EQ(std::pair(first.sessions, first.mostSessions), std::pair(3, 8));
    first.sessionLimitFound(5);
    open();
    // A remembered limit of 5 lowers only the ceiling, because 3 is already under it.
    EXPECT_EQ(std::pair(desk->order().sessions, desk->order().mostSessions), std::pair(3, 5));
    desk->order().sessionLimitFound(1);
    open();
    // A limit of 1 is below the start of 3, so the start drops to 1 as well.
    EXPECT_EQ(std::pair(desk->order().sessions, desk->order().mostSessions), std::pair(1, 1));
}

TEST_F(OrderDeskTest, PhotosFillThePrintSizesPaperAsChosenForAllUnlessTheLaboratoryCropsItself)
{
    open();
    desk->addFiles({photo("a.jpg")});
    // A photo added with no choice made fills the paper.
    EXPECT_EQ(desk->photos().record(0).fit.fill, order::PaperFill::FillPaper);
    desk->choosePrintSize("10,2x15,2");
    // paperShape follows the chosen size, whose longer side is 15.2 cm, and the order carries the
    // size's text as its paper shape.
    EXPECT_EQ(desk->paperShape()->longSideCm, 15.2);
    EXPECT_EQ(desk->order().paperShape, "10,2x15,2");

    order::PhotoFit own;
    own.fill = order::PaperFill::OwnFrame;
    own.centreX = 0.3;
    desk->setPhotoFit(0, own);
    // Row 0's own frame is set first and then overridden for all; b is added after the change and
    // takes WholePhoto too.
    desk->setFillForAll(order::PaperFill::WholePhoto);
    desk->addFiles({photo("b.jpg")});
    for (const int row : {0, 1})
        EXPECT_EQ(desk->photos().record(row).fit.fill, order::PaperFill::WholePhoto);
    EXPECT_EQ(desk->photos().record(0).fit.centreX, 0.3) << "the own frame kept for when it is chosen again";

    // A laboratory that crops by its own rules gets the photos as they are.
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nKadrowanie=NIE\n"));
    open();
    desk->choosePrintSize("10,2x15,2");
    EXPECT_FALSE(desk->paperShape());
    EXPECT_EQ(desk->order().paperShape, "");
}

TEST_F(OrderDeskTest, ADownloadedListBringsItsPricesAndAFailureKeepsTheOldOne)
{
    test::ScriptedHttpServer web;
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nWww=127.0.0.1:" + std::to_string(web.port()) + "\n"));
    writeFile(folder.file(".setcen.txt"), iniBytes("[Data]\nrok=2026\nmc=1\ndn=1\n[Cena]\n8,9x12,7=0,35\n[Odbior]\nPoczta=5\n"));
    writeFile(folder.file("Ust.ini"), iniBytes("[Dane]\nOdbior=Poczta\n"));
    open();
    desk->addFiles({photo("a.jpg")});
    ASSERT_EQ(desk->totals().blocked, SendBlock::PriceListOutOfDate);

    // Before any reply is scripted the download fails and the old out-of-date list stays in force.
    // The empty callable is passed as the wait.
    const PriceDownload failed = desk->downloadPriceList({});
    EXPECT_FALSE(failed.downloaded);
    EXPECT_EQ(failed.url, "http://127.0.0.1:" + std::to_string(web.port()) + "/.setcen.txt");
    EXPECT_TRUE(failed.failureDetail.starts_with("Cennik: " + failed.url + "\n")) << failed.failureDetail;
    EXPECT_EQ(desk->totals().blocked, SendBlock::PriceListOutOfDate);

    const std::string body = iniBytes("[Data]\nrok=2027\nmc=1\ndn=31\n[Cena]\n8,9x12,7=0,40\n[Odbior]\nPoczta=6\n");
    // The reply carries a fresh list with a Content-Length that matches its body.
    web.reply("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    int waits = 0;
    // The callable runs while the download waits, and downloading() is true only during that time.
    const PriceDownload downloaded = desk->downloadPriceList([&] {
        ++waits;
        EXPECT_TRUE(desk->downloading());
    });
    EXPECT_TRUE(downloaded.downloaded);
    EXPECT_FALSE(desk->downloading());
    EXPECT_EQ(desk->totals().shipping, "6,00") << "the delivery price comes at once";
    // A new print price is read only when the size is read again, so photos stay at 0,00 until
    // readPrintPrice.
    EXPECT_EQ(desk->totals().photos, "0,00") << "the print price comes with the size read again";
    desk->readPrintPrice();
    // 0,40 for the one print plus 6,00 shipping gives 6,40, and the new list no longer blocks
    // sending.
    EXPECT_EQ(desk->totals().total, "6,40");
    EXPECT_FALSE(desk->totals().blocked);
}

// The plan works on a copy on the order's thread; the loose photos' new names reach the list once
// the order has ended, also one that failed at the login.
TEST_F(OrderDeskTest, ThePlansNewNamesReachThePhotoListWhenTheOrderEnds)
{
    // Port 1 on the local host takes no login, so the send fails.
    writeFile(folder.file("fsrv.ini"), iniBytes("[Dane]\nHost=127.0.0.1\nPort=1\n"));
    open();
    fillCustomer();
    // Two files named IMG_1.jpg from different folders force a new name for one of them.
    desk->addFiles({photo("a/IMG_1.jpg"), photo("b/IMG_1.jpg"), photo("c.jpg")});
    Sending sending = desk->sending();
    // prepare, then send, then conclude: the names planned for sending reach the list only at
    // conclude.
    sending.prepare();
    test::RecordingProgress progress;
    EXPECT_FALSE(sending.send(progress));
    EXPECT_EQ(desk->photos().record(0).Nazwa, "IMG_1.jpg") << "the list is the window's while the order goes";
    sending.conclude();
    // After conclude the first IMG_1.jpg carries the "_1" suffix, the second keeps its name, and
    // c.jpg is unchanged.
    EXPECT_EQ(desk->photos().record(0).Nazwa, "IMG_1_1.jpg");
    EXPECT_EQ(desk->photos().record(1).Nazwa, "IMG_1.jpg");
    EXPECT_EQ(desk->photos().record(2).Nazwa, "c.jpg");
    // recNo counts from one, so 3 is the third and last photo.
    EXPECT_EQ(desk->photos().recNo(), 3) << "the cursor on the last photo, as after the names were checked";
}

// Left orders: the decisions, with the transmission the window would run recorded, not run.
class LeftOrderChoiceTest : public OrderDeskTest {
protected:
    // The order the desk's server was left with; or another server's.
    void leaveOrder(const std::string& otherHost = "")
    {
        // The journal copies the current order's FTP host, port and user, so it belongs to the
        // desk's own server unless otherHost is given.
        const transmission::Order current = desk->order();
        transmission::OrderJournal journal;
        journal.host = otherHost.empty() ? current.ftp.host : otherHost;
        journal.port = current.ftp.port;
        journal.user = current.ftp.user;
        // The set-aside file's name is the journal path followed by this directory and
        // ".odlozone", as the checks below expect.
        journal.orderDirectory = "2026_12_09_09_05_07_Jan_Kowalski";
        journal.stem = "2026_12_09_09_05_07";
        // One photo, already sent, with one print.
        journal.photos = {{.path = folder.file("a.jpg"), .directory = "", .name = "a.jpg", .sent = true, .prints = 1}};
        transmission::writeJournal(journalPath(), journal);
    }
    std::string journalPath() { return folder.file(".wysylka.ini"); }

    bool settle()
    {
        // The lambda records each transmission's tellWhenKept flag in place of running it.
        return desk->settleLeftOrder(
            LeftOrderChoice(dialogs, "fotozam", [&](const auto&, bool tellWhenKept) { runs.push_back(tellWhenKept); }));
    }

    test::ScriptedDialogs dialogs;
    std::vector<bool> runs;
};

TEST_F(LeftOrderChoiceTest, EachAnswerDecidesWhatBecomesOfTheLeftOrder)
{
    // Answers are given in order as confirmations. A yes to the first question finishes the order
    // now, and the run is told to report when it is kept. A no then a yes removes it from the
    // server, with a run that is not. Two noes set the journal aside as a record, with no run, and
    // only then may a new order go.
    const struct {
        const char* what;
        std::vector<bool> answers;
        bool newOrderMayGo;
        std::vector<bool> runs;
        bool journalStays;
        bool setAside;
    } cases[] = {
        {"finished now", {true}, false, {true}, true, false},
        {"removed from the server", {false, true}, false, {false}, true, false},
        {"neither: kept as a record", {false, false}, true, {}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        leaveOrder();
        dialogs = {};
        runs.clear();
        for (const bool answer : c.answers)
            dialogs.confirmations.push_back(answer);
        EXPECT_EQ(settle(), c.newOrderMayGo);
        EXPECT_EQ(runs, c.runs);
        // Each answer follows exactly one message.
        EXPECT_EQ(dialogs.messages.size(), c.answers.size());
        EXPECT_EQ(std::filesystem::exists(pathOf(journalPath())), c.journalStays);
        EXPECT_EQ(std::filesystem::exists(pathOf(journalPath() + ".2026_12_09_09_05_07_Jan_Kowalski.odlozone")), c.setAside);
        // The journal is deleted after each row, so the next row's leaveOrder writes a fresh one.
        std::filesystem::remove(pathOf(journalPath()));
    }
}

TEST_F(LeftOrderChoiceTest, AJournalThatCannotBeTrustedIsSetAsideAndTheNewOrderGoes)
{
    for (const bool damaged : {true, false}) {
        SCOPED_TRACE(damaged ? "damaged" : "of another server");
        open();
        dialogs = {};
        if (damaged)
            writeFile(journalPath(), "[Zamowienie]\nwersja=99\n");
        else
            leaveOrder("ftp.other.example");
        // A JPEG copy made under the journal's stem must be deleted when the journal is set aside.
        const std::string copy = transmission::jpegCopyPath(folder.path() + "/", "2026_12_09_09_05_07", 1);
        writeFile(copy, std::string(100000, 'j'));
        EXPECT_TRUE(settle());
        EXPECT_FALSE(std::filesystem::exists(pathOf(copy))) << "its photos' copies go with it";
        EXPECT_TRUE(runs.empty());
        ASSERT_EQ(dialogs.messages.size(), 1u);
        EXPECT_EQ(dialogs.messages[0].text,
                  "Zapis niedokończonego zamówienia jest uszkodzony i został odłożony. Zamówienie trzeba wysłać ponownie.");
        EXPECT_FALSE(std::filesystem::exists(pathOf(journalPath())));
        // A damaged journal and one of another server are both set aside under the ".uszkodzony"
        // suffix.
        EXPECT_TRUE(std::filesystem::exists(pathOf(journalPath() + ".uszkodzony")));
    }
}

// Regression: a journal restored from a backup after its order went was finished again, and the
// laboratory got a second mail.
TEST_F(LeftOrderChoiceTest, AJournalOfAnOrderThatWentIsSetAsideNotFinishedAgain)
{
    open();
    leaveOrder();
    const auto left = transmission::readJournal(journalPath());
    ASSERT_TRUE(left);
    // Recording the order as sent makes the journal one whose order already went.
    ASSERT_TRUE(transmission::recordSentOrder(folder.path() + "/", *left));
    EXPECT_TRUE(settle());
    EXPECT_TRUE(runs.empty());
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0].text, "Zapisane niedokończone zamówienie zostało już wcześniej wysłane, więc nie zostanie "
                                        "wysłane ponownie. Jego zapis odłożono.");
    EXPECT_FALSE(std::filesystem::exists(pathOf(journalPath())));
    EXPECT_TRUE(std::filesystem::exists(pathOf(journalPath() + ".2026_12_09_09_05_07_Jan_Kowalski.odlozone")));
}

TEST_F(LeftOrderChoiceTest, WithoutAJournalNothingIsAsked)
{
    open();
    // With no journal the new order may go at once, without any message.
    EXPECT_TRUE(settle());
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
} // namespace fotozam::desk
