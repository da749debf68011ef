#pragma once

// The order as the form shows and sends it, without the window: the customer's data, the choices
// held as the price list's keys, the photo list, the laboratory's settings and price list, and the
// totals with whether the order may go and why not. The window turns the customer's actions into
// calls here and repaints from what the desk answers; it reads no file and computes no price.

#include "common/Clock.h"
#include "common/Regional.h"
#include "desk/LeftOrderChoice.h"
#include "desk/ProgramSettings.h"
#include "net/HttpClient.h"
#include "order/Dialogs.h"
#include "order/PaperFit.h"
#include "order/PhotoList.h"
#include "order/PriceList.h"
#include "order/SettingsFiles.h"
#include "transmission/Progress.h"
#include "transmission/UploadSequence.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fotozam::desk {

// The keys of the three choices, in the order the form lists them: the price list's keys and what
// Ust.ini, the description and the mail carry. Their captions are the window's.
inline const std::vector<std::string> kPickups = {"Osobisty", "Poczta"};
inline const std::vector<std::string> kPrintSizes = {"8,9x12,7", "10,2x15,2", "12,7x17,8", "15,2x21,2", "17,8x24",
                                                     "20,3x30",  "20,3x25",   "24x30",     "30x45"};
inline const std::vector<std::string> kPapers = {"Błyszczący", "Matowy"};

// Whether a file's name is of a photo the program takes (the laboratory's formats and the phone
// formats it sends as JPEG), by its extension.
bool isPhotoName(std::string_view name);

struct DeskEnvironment {
    const Clock& clock;
    Regional regional;
    std::string executablePath;
    // The folders the launcher named; empty: the executable's (see order/ProgramFolders.h).
    std::string ownFolder = {};
    std::string laboratoryFolder = {};
    // The customer's home, where an installed program's file dialog opens first.
    std::string homeFolder = {};
};

enum class CustomerField { FirstName, Surname, Address, Email, Phone, Remarks };

struct Customer {
    std::string firstName;
    std::string surname;
    std::string address;  // lines joined by "\n"
    std::string email;
    std::string phone;
    std::string remarks;  // goes with the order only, never kept
};

// Each a key of its list above.
struct Choices {
    std::string pickup = kPickups.front();
    std::string printSize = kPrintSizes.front();
    std::string paper = kPapers.front();
};

// Why the send button is grey, the first that holds.
enum class SendBlock { OwnFolderNotWritable, PriceListOutOfDate, NoPhotos, NoPrints, NoPriceForPrintSize };

struct Totals {
    // The amounts as shown, with the regional decimal separator.
    std::string photos;
    std::string shipping;
    std::string total;
    std::optional<SendBlock> blocked = {};  // none: the order may go
    // The way out of an out-of-date list while nothing can be sent: the laboratory serves a new one.
    bool offerPriceListUpdate = false;
};

// What the start found to tell the customer, in this order.
struct Opening {
    std::string caption;                          // the form's, from fsrv.ini
    std::optional<std::string> priceListDateError;  // the price list names no calendar day: the error's text
    bool priceListOutOfDate = false;              // "Cennik jest nieaktualny."
    bool updateOldPriceList = false;              // an old list is brought up to date once by itself
};

// One thing an addition tells the customer; an addition may tell several, in order.
struct AdditionNotice {
    enum class Kind {
        FileAddedBefore,    // path: the file, in the list already
        FolderAddedBefore,  // path: the folder, whose photos are in the list already
        LeftOut,            // names: files that are no photos the program takes, as they were found
        TooLarge,           // names: photos of more pixels than any camera's (order::kMostPhotoPixels)
    };
    Kind kind;
    std::string path = {};
    std::vector<std::string> names = {};
};

// The first item the order lacks, in the order the send button checks them.
enum class MissingItem { FirstName, Surname, Email, Address, Phone, Photos };

struct Refusal {
    MissingItem item;
    bool mailTyped = false;  // an address was typed that the laboratory could not answer
};

struct PriceDownload {
    bool downloaded = false;
    std::string url = {};
    std::string failureDetail = {};                    // the address and the cause, when it failed
    std::optional<std::string> priceListDateError = {};  // the new list names no calendar day
};

// The order as the send button sends it, planned and sent from the order's own thread on a copy of
// the photo list, whose loose photos the plan may give new names.
struct Sending {
    // On the photo list's thread, before the order's starts: the copy taken.
    std::function<void()> prepare;
    // On the order's thread: planned, then sent; whether the order went through completely.
    std::function<bool(transmission::Progress&)> send;
    // On the photo list's thread once the order's thread has ended: the new names, where the plan
    // made any, given to the list.
    std::function<void()> conclude;
    // Whether a journal waits after the order: it was kept to be finished at the next send.
    std::function<bool()> kept;
};

// The sending of order with the photo list; the list, formats and clock must outlive it.
Sending sendingOf(transmission::Order order, order::PhotoList& photos, const Clock& clock, const Regional& formats);

class OrderDesk {
public:
    explicit OrderDesk(DeskEnvironment environment);
    OrderDesk(const OrderDesk&) = delete;
    OrderDesk& operator=(const OrderDesk&) = delete;

    // Called after every change of what totals() answers: a photo stored or removed, a choice, new prices.
    std::function<void()> totalsChanged;

    // The program's folders found, the customer's made where missing and tried, and the laboratory's
    // newer price list taken over. Why the customer's folder cannot be written (the system's message);
    // the program then keeps no data and sends nothing, but shows prices.
    std::optional<std::string> openFolders();
    // fsrv.ini, Ust.ini, the last photo folder and the price list read: the customer's data and
    // choices as kept, the prices of a current list (an out-of-date one prices nothing). Throws what
    // a file's reading throws.
    Opening readFiles();
    // Ust.ini written at close, unless the customer's folder cannot be written; throws IniWriteError.
    void close();
    // Ust.ini: the customer's data and choices. Throws IniWriteError.
    void saveCustomerData() const;

    const std::string& ownFolderPath() const { return ownFolder_; }
    std::optional<std::string> ownFolderProblem() const { return ownFolderProblem_; }

    const Customer& customer() const { return customer_; }
    void setCustomerField(CustomerField field, std::string text);

    const Choices& choices() const { return choices_; }
    // A choice the customer made: its price read from the list, whether current or not.
    void choosePickup(const std::string& key);
    void choosePrintSize(const std::string& key);
    void choosePaper(const std::string& key);
    // The print size's price read again from the list as it now is (after any download).
    void readPrintPrice();

    // The paper's shape the photos are fitted to: the print size's; none when the laboratory crops by
    // its own rules (Kadrowanie=nie) or the size's name gives no two sides: the photos go as they are.
    std::optional<order::PrintSize> paperShape() const;
    // Whether the laboratory takes photos fitted to the paper (fsrv.ini says no Kadrowanie=nie).
    bool fitsPhotos() const { return fitsPhotos_; }
    order::PaperFill fillForAll() const { return fillForAll_; }
    // Every photo filling the paper as fill says (an own frame is kept for when it is chosen again),
    // and every photo added later too.
    void setFillForAll(order::PaperFill fill);
    // One photo's choice, as the crop window sets it.
    void setPhotoFit(int row, const order::PhotoFit& fit);

    order::PhotoList& photos() { return photos_; }
    const order::PhotoList& photos() const { return photos_; }

    Totals totals() const;
    // What keeps the order from going; none when it may.
    std::optional<Refusal> refusal() const;
    // The order as it goes out, from the desk's data and prices.
    transmission::Order order() const;

    // Photo files chosen one by one: each one in the list already is told, one whose bytes are no
    // photo at all (whatever its name) is left out, the others appended. A file that cannot be read
    // is appended: the order names it when it goes.
    std::vector<AdditionNotice> addFiles(const std::vector<std::string>& files);
    // A folder's photos in mask order, once: a folder added before is told; its other files (hidden
    // ones aside) and those whose bytes are no photo are told as left out.
    std::vector<AdditionNotice> addFolder(const std::string& folder);
    // Dropped files and folders: the files that are photos as addFiles, the others left out, then
    // each folder as addFolder.
    std::vector<AdditionNotice> addDropped(const std::vector<std::string>& files, const std::vector<std::string>& folders);
    // The folder the file dialog opens at: the last one photos came from while it exists, else the
    // executable's (an installed program's: the home).
    std::string photoFolderToOpen() const;
    // The folder photos last came from while it exists; else empty.
    std::string lastPhotoFolder() const;
    // Kept for the next start too; a folder the program cannot write to keeps it for this run only.
    void rememberPhotoFolder(const std::string& folder);

    // The current photo removed; the last few removals can be undone. Nothing on an empty list.
    void removeCurrentPhoto();
    // The photo removed last back where it was, unless it was added again meanwhile; whether it came.
    bool restoreRemovedPhoto();
    // The current photo's file; none on an empty list.
    std::optional<std::string> currentPhotoPath() const;

    // The grid's table moves: a row's quantity edited, stored, abandoned; a row made current.
    void editPhoto(int row);
    void storeQuantity(int row, const std::string& text);
    void storeEdit();
    void abandonEdit();
    void selectPhoto(int row);
    // A record the customer starts in the grid (Insert, down on the last row) is turned away: photos
    // come from files only.
    void startNewRecord();

    // Replaces the price list with the laboratory's, calling waitHook in every wait; a new list brings
    // a new delivery price and decides anew whether it is current. Nothing is thrown: a failure is told.
    PriceDownload downloadPriceList(std::function<void()> waitHook);
    bool downloading() const { return downloading_; }
    bool laboratoryServesPriceList() const { return !webHost_.empty(); }

    // Settles the order a stop, a failure or a crash left before another goes (LeftOrderChoice), for
    // the desk's order; whether a new order may go.
    bool settleLeftOrder(const LeftOrderChoice& choice) const;
    // The order of the desk as it now stands, to be sent.
    Sending sending();
    // Whether the journal of an unfinished order waits in the customer's folder.
    bool journalWaits() const;

private:
    void appendPhoto(const std::string& path, const std::string& folder);
    void appendFolderPhotos(const std::string& folder, std::vector<AdditionNotice>& notices);
    // Each file once; one added before is told, one whose bytes are no photo is left out, one too
    // large is told as such.
    void appendFiles(const std::vector<std::string>& files, std::vector<AdditionNotice>& notices,
                     std::vector<std::string>& leftOut);
    // Whether the photo is appended: false, with its name in leftOut or tooLarge, when it is no photo
    // or too large to send.
    bool takes(const std::string& path, std::vector<std::string>& leftOut, std::vector<std::string>& tooLarge) const;
    order::PriceList priceList() const;
    std::string laboratoryCertificate() const;
    void changed() const;

    DeskEnvironment environment_;
    std::string ownFolder_;
    std::string laboratoryFolder_;
    std::optional<std::string> ownFolderProblem_;
    Customer customer_;
    Choices choices_;
    order::PhotoList photos_;
    bool adding_ = false;
    std::deque<std::pair<int, order::PhotoRecord>> removedPhotos_;  // the last removals, the latest at the back
    std::shared_ptr<ProgramSettingsFile> programSettings_;  // made once the customer's folder is known
    order::FtpAccount ftp_;
    std::string webHost_;
    int webPort_ = 80;
    bool webTls_ = false;
    bool fitsPhotos_ = true;
    order::PaperFill fillForAll_ = order::PaperFill::FillPaper;
    order::SmtpSettings mail_;
    bool priceListCurrent_ = false;
    double pricePerPhoto_ = 0;
    double shippingPrice_ = 0;
    bool downloading_ = false;
    net::HttpClient http_;
};

} // namespace fotozam::desk
