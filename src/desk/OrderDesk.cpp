/*
 * Holds the order form's state without the window and answers the window's calls. openFolders must
 * come first, since readFiles reads the laboratory's server settings, the kept customer data and
 * the price list from the folders it fixes. Later calls read and change the customer, the choices
 * and the photo list. The list's hooks drive totalsChanged, and AddingScope lets only the desk's
 * own appends stand. order() joins the desk's data, shown totals and remembered session limits
 * into a transmission::Order, which sending and settleLeftOrder hand to the transmission layer.
 */
#include "desk/OrderDesk.h"

#include "common/AtomicFile.h"
#include "common/Files.h"
#include "common/FolderSearch.h"
#include "common/LocaleNumbers.h"
#include "common/Paths.h"
#include "net/TcpConnection.h"
#include "order/EmailAddress.h"
#include "order/PhotoConversion.h"
#include "order/PriceListDownload.h"
#include "order/ProgramFolders.h"
#include "transmission/OrderJournal.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fotozam::desk {
namespace {

// Used by both addFolder's search and isPhotoName. addFolder appends a folder's photos in this
// mask order: the laboratory's formats first, then the formats sent as JPEG.
const std::vector<std::string_view> kFolderMasks = [] {
    std::vector<std::string_view> masks = {"*.tif", "*.tiff", "*.jpg", "*.jpeg", "*.bmp", "*.gif"};
    masks.insert(masks.end(), std::begin(order::kSentAsJpegMasks), std::end(order::kSentAsJpegMasks));
    return masks;
}();
// At most this many removals wait on the undo list; removeCurrentPhoto drops the oldest beyond it.
constexpr std::size_t kMostRemovalsUndone = 10;
// Where earlier versions kept the folder the customer last took photos from, read while the
// program's settings hold none.
constexpr const char* kOldLastPhotoFolderName = ".ostatni-katalog-zdjec";

// Adding is true exactly while the desk itself appends records, also when an append fails.
class AddingScope {
public:
    explicit AddingScope(bool& adding) : adding_(adding) { adding_ = true; }
    ~AddingScope() { adding_ = false; }
    AddingScope(const AddingScope&) = delete;
    AddingScope& operator=(const AddingScope&) = delete;

private:
    bool& adding_;
};

// The entry of keys at the index matchingItem gives for the kept text, so a choice read from
// Ust.ini is held as one of the form's keys rather than as the raw kept text.
std::string keyMatching(const std::vector<std::string>& keys, const std::string& kept)
{
    return keys[static_cast<std::size_t>(order::matchingItem(keys, kept))];
}

// The price list's verdict on its day; an unreadable day is told and counts as out of date.
bool isCurrent(const order::PriceList& prices, const Clock& clock, std::optional<std::string>& dateError)
{
    // A throw from isOutOfDate leaves dateError set and the list not current; readFiles then shows
    // that error instead of the out-of-date notice.
    try {
        return !prices.isOutOfDate(clock.now());
    } catch (const std::exception& error) {
        dateError = error.what();
        return false;
    }
}

} // namespace

bool isPhotoName(std::string_view name)
{
    // Only the name's extension is matched here; the file's bytes are looked at later, in takes.
    return std::ranges::any_of(kFolderMasks, [name](std::string_view mask) { return matchesMask(name, mask); });
}

OrderDesk::OrderDesk(DeskEnvironment environment) : environment_(std::move(environment))
{
    // A record the grid starts by itself is cancelled at once unless the desk is appending, so
    // records appear only through appendPhoto.
    photos_.AfterInsert = [this] {
        if (!adding_)
            photos_.cancel();
    };
    // Storing or removing a record changes the quantity sum, so the totals are recomputed through
    // changed.
    photos_.AfterPost = [this] { changed(); };
    photos_.AfterDelete = [this] { changed(); };
}

void OrderDesk::changed() const
{
    if (totalsChanged)
        totalsChanged();
}

std::optional<std::string> OrderDesk::openFolders()
{
    const order::ProgramFolders folders = order::programFolders(environment_.executablePath, environment_.ownFolder,
                                                                environment_.laboratoryFolder);
    ownFolder_ = folders.own;
    laboratoryFolder_ = folders.laboratory;
    // A folder that cannot be written skips taking the shipped price list. Its problem is kept in
    // ownFolderProblem_, which later blocks sending in totals and the save at close.
    ownFolderProblem_ = order::whyNotWritable(ownFolder_);
    if (!ownFolderProblem_)
        order::takeShippedPriceList(folders);
    return ownFolderProblem_;
}

Opening OrderDesk::readFiles()
{
    Opening opening;
    // fsrv.ini in the laboratory's folder gives the FTP account, the price list's web server and
    // whether photos are fitted. The HTTP client is then rebuilt to trust the laboratory's
    // certificate.
    const order::ServerSettings server = order::readServerSettings(laboratoryFolder_ + std::string(order::kServerSettingsName));
    opening.caption = server.caption;
    ftp_ = server.ftp;
    webHost_ = server.webHost;
    webPort_ = server.webPort;
    webTls_ = server.webTls;
    fitsPhotos_ = server.fitsPhotos;
    http_ = net::HttpClient({.trustedCertificateFile = laboratoryCertificate()});

    const order::CustomerData kept = order::readCustomerData(ownFolder_ + std::string(order::kCustomerDataName));
    programSettings_ = std::make_shared<ProgramSettingsFile>(ownFolder_ + std::string(kProgramSettingsName));
    // The old file is read only while the settings hold no folder. Its first line, when not empty,
    // moves into the settings; the result of change is ignored.
    if (programSettings_->current().lastPhotoFolder.empty()) {
        std::ifstream old(pathOf(ownFolder_ + kOldLastPhotoFolderName), std::ios::binary);
        if (std::string folder; std::getline(old, folder) && !folder.empty())
            (void)programSettings_->change([&](ProgramSettings& settings) { settings.lastPhotoFolder = folder; });
    }
    // Remarks keep this run's value, as Ust.ini never holds them.
    customer_ = {.firstName = kept.firstName, .surname = kept.surname, .address = kept.address, .email = kept.email,
                 .phone = kept.phone, .remarks = customer_.remarks};
    choices_ = {.pickup = keyMatching(kPickups, kept.pickup), .printSize = keyMatching(kPrintSizes, kept.printSize),
                .paper = keyMatching(kPapers, kept.paper)};

    const order::PriceList prices = priceList();
    // A current list prices the chosen pickup and print size; an out-of-date one leaves both
    // prices at zero, which blocks sending in totals. Example: a list past its day gives
    // pricePerPhoto_ 0, so photosPrice is 0 and blocked becomes PriceListOutOfDate.
    priceListCurrent_ = isCurrent(prices, environment_.clock, opening.priceListDateError);
    // The out-of-date notice is shown only when the day could be read; an unreadable day is told
    // through its own error instead.
    opening.priceListOutOfDate = !priceListCurrent_ && !opening.priceListDateError;
    shippingPrice_ = priceListCurrent_ ? prices.deliveryPrice(choices_.pickup) : 0;
    pricePerPhoto_ = priceListCurrent_ ? prices.printPrice(choices_.printSize) : 0;
    // An automatic update is offered only when fsrv.ini names a web server to fetch the list from.
    opening.updateOldPriceList = !priceListCurrent_ && !webHost_.empty();
    // Read once: an order's mail goes where the list said at the start.
    mail_ = prices.smtpSettings();
    // The window gets its first totals only after both prices are set.
    changed();
    return opening;
}

void OrderDesk::close()
{
    // With an unwritable folder nothing is saved, so close throws nothing then.
    if (!ownFolderProblem_)
        saveCustomerData();
}

void OrderDesk::saveCustomerData() const
{
    order::writeCustomerData(ownFolder_ + std::string(order::kCustomerDataName), {
        .firstName = customer_.firstName,
        .surname = customer_.surname,
        .address = customer_.address,
        .email = customer_.email,
        .phone = customer_.phone,
        .pickup = choices_.pickup,
        .printSize = choices_.printSize,
        .paper = choices_.paper,
    });
}

void OrderDesk::setCustomerField(CustomerField field, std::string text)
{
    // The field picks a pointer to member, so one assignment serves every field; Remarks, and any
    // value outside the enum, falls through to remarks.
    std::string Customer::*const member = [field] {
        switch (field) {
        case CustomerField::FirstName: return &Customer::firstName;
        case CustomerField::Surname: return &Customer::surname;
        case CustomerField::Address: return &Customer::address;
        case CustomerField::Email: return &Customer::email;
        case CustomerField::Phone: return &Customer::phone;
        case CustomerField::Remarks: break;
        }
        return &Customer::remarks;
    }();
    customer_.*member = std::move(text);
}

void OrderDesk::choosePickup(const std::string& key)
{
    choices_.pickup = key;
    shippingPrice_ = priceList().deliveryPrice(key);
    changed();
}

void OrderDesk::choosePrintSize(const std::string& key)
{
    choices_.printSize = key;
    readPrintPrice();
}

void OrderDesk::choosePaper(const std::string& key)
{
    // Paper carries no price, so the totals are not recomputed.
    choices_.paper = key;
}

void OrderDesk::readPrintPrice()
{
    pricePerPhoto_ = priceList().printPrice(choices_.printSize);
    changed();
}

// The one place the totals are computed. The sum of the quantities is kept by the list as records
// are stored and removed, so it equals a walk of the whole list without taking one.
Totals OrderDesk::totals() const
{
    // Example: a quantity sum of 12 at 1.50 per print gives photosPrice 18; with shipping 9 the
    // total is 27. Each amount is formatted with the regional separator.
    const double photosPrice = static_cast<double>(photos_.quantitySum()) * pricePerPhoto_;
    const std::string& separator = environment_.regional.decimalSeparator;
    Totals totals{.photos = formatAmount(photosPrice, separator),
                  .shipping = formatAmount(shippingPrice_, separator),
                  .total = formatAmount(photosPrice + shippingPrice_, separator)};
    // The folder problem is checked first. After that, any nonzero photos price lets the order go,
    // and only a zero price is explained: first by the list, then by no records, then by all
    // quantities zero, and otherwise by the print size having no price.
    if (ownFolderProblem_)
        totals.blocked = SendBlock::OwnFolderNotWritable;
    else if (photosPrice != 0.0)
        totals.blocked = std::nullopt;
    else if (!priceListCurrent_)
        totals.blocked = SendBlock::PriceListOutOfDate;
    else if (photos_.recordCount() == 0)
        totals.blocked = SendBlock::NoPhotos;
    else if (photos_.quantitySum() == 0)
        totals.blocked = SendBlock::NoPrints;
    else
        totals.blocked = SendBlock::NoPriceForPrintSize;
    // An update is offered only while a zero price blocks sending, the list is old and a web
    // server is known; an unwritable folder has nowhere to store the new list.
    totals.offerPriceListUpdate = !ownFolderProblem_ && !priceListCurrent_ && photosPrice == 0.0 && !webHost_.empty();
    return totals;
}

std::optional<Refusal> OrderDesk::refusal() const
{
    // Checked in the form's order; the first true entry becomes the refusal. mailTyped separates
    // an address isEmailAddress rejects from an empty field: both give Email, but only the typed
    // one sets mailTyped.
    const std::pair<bool, MissingItem> checks[] = {
        {customer_.firstName.empty(), MissingItem::FirstName},
        {customer_.surname.empty(), MissingItem::Surname},
        {!order::isEmailAddress(customer_.email), MissingItem::Email},
        {customer_.address.empty(), MissingItem::Address},
        {customer_.phone.empty(), MissingItem::Phone},
        {photos_.recordCount() == 0, MissingItem::Photos},
    };
    for (const auto& [refused, item] : checks)
        if (refused)
            return Refusal{.item = item, .mailTyped = item == MissingItem::Email && !customer_.email.empty()};
    return std::nullopt;
}

transmission::Order OrderDesk::order() const
{
    // Prices go out as the shown strings, so the order carries exactly the amounts the form
    // displays.
    const Totals shown = totals();
    transmission::Order order;
    order.details = {
        .firstName = customer_.firstName,
        .surname = customer_.surname,
        .address = customer_.address,
        .email = customer_.email,
        .phone = customer_.phone,
        .remarks = customer_.remarks,
        .shippingPrice = shown.shipping,
        .photosPrice = shown.photos,
        .totalPrice = shown.total,
        .pickup = choices_.pickup,
        .printSize = choices_.printSize,
        .paper = choices_.paper,
    };
    order.programDir = ownFolder_;
    order.ftp = {.host = ftp_.host, .port = ftp_.port, .user = ftp_.user, .password = ftp_.password, .tls = ftp_.tls};
    order.mail = mail_;
    // The laboratory's number of sessions stays; without one the order finds its own.
    order.sessions = ftp_.sessions.value_or(order::kDefaultFtpSessions);
    order.mostSessions = ftp_.sessions.value_or(order::kMostFtpSessions);
    if (programSettings_) {
        // A server that refused a further login gets no more sessions than it took then.
        const ServerAccount account{ftp_.host, ftp_.port, ftp_.user};
        const std::map<ServerAccount, int> limits = programSettings_->current().sessionLimits;
        // Example: a stored limit of 2 for this host, port and user lowers sessions and
        // mostSessions to 2 whenever either is higher.
        if (const auto limit = limits.find(account); limit != limits.end()) {
            order.sessions = std::min(order.sessions, limit->second);
            order.mostSessions = std::min(order.mostSessions, limit->second);
        }
        // The callback holds its own shared pointer to the settings, so it stays usable after this
        // call returns. It records for this account the number of sessions the server took.
        order.sessionLimitFound = [settings = programSettings_, account](int sessions) {
            (void)settings->change([&](ProgramSettings& changed) { changed.sessionLimits[account] = sessions; });
        };
    }
    if (paperShape())
        order.paperShape = choices_.printSize;
    order.trustedCertificateFile = laboratoryCertificate();
    return order;
}

std::vector<AdditionNotice> OrderDesk::addFiles(const std::vector<std::string>& files)
{
    std::vector<AdditionNotice> notices;
    // leftOut is shared with appendFiles, so every non-photo ends in one LeftOut notice, placed
    // after any TooLarge notice.
    std::vector<std::string> leftOut;
    appendFiles(files, notices, leftOut);
    if (!leftOut.empty())
        notices.push_back({.kind = AdditionNotice::Kind::LeftOut, .names = std::move(leftOut)});
    return notices;
}

void OrderDesk::appendFiles(const std::vector<std::string>& files, std::vector<AdditionNotice>& notices,
                            std::vector<std::string>& leftOut)
{
    std::vector<std::string> tooLarge;
    {
        // While the scope lives, AfterInsert lets the appends stand; it ends before TooLarge is
        // reported.
        const AddingScope adding(adding_);
        for (const std::string& path : files) {
            // A path already in the Plik column is told and not appended again, so adding the same
            // file twice still leaves one record.
            if (photos_.locate("Plik", path))
                notices.push_back({.kind = AdditionNotice::Kind::FileAddedBefore, .path = path});
            else if (takes(path, leftOut, tooLarge))
                appendPhoto(path, "");
        }
    }
    if (!tooLarge.empty())
        notices.push_back({.kind = AdditionNotice::Kind::TooLarge, .names = std::move(tooLarge)});
}

bool OrderDesk::takes(const std::string& path, std::vector<std::string>& leftOut, std::vector<std::string>& tooLarge) const
{
    const order::PhotoHead head = order::photoHeadOf(path);
    // The format comes from the file's header bytes, so a photo with an unusual extension is still
    // taken and a non-photo named like a photo is left out.
    if (head.format == order::PhotoFormat::NotAPhoto) {
        leftOut.push_back(fileNamePart(path));
        return false;
    }
    // Its pixels would not fit a customer's memory; the header tells before a byte of them is read.
    if (head.stored && static_cast<std::int64_t>(head.stored->width) * head.stored->height > order::kMostPhotoPixels) {
        tooLarge.push_back(fileNamePart(path));
        return false;
    }
    return true;
}

std::vector<AdditionNotice> OrderDesk::addFolder(const std::string& folder)
{
    std::vector<AdditionNotice> notices;
    appendFolderPhotos(folder, notices);
    return notices;
}

void OrderDesk::appendFolderPhotos(const std::string& chosenFolder, std::vector<AdditionNotice>& notices)
{
    // The trailing delimiter makes the folder key the same with or without one typed, so the kat
    // lookup finds a folder added before.
    const std::string folder = EnsureTrailingDelimiter(chosenFolder);
    if (photos_.locate("kat", folder)) {
        notices.push_back({.kind = AdditionNotice::Kind::FolderAddedBefore, .path = folder});
        return;
    }
    std::vector<std::string> leftOut;
    std::vector<std::string> tooLarge;
    {
        const AddingScope adding(adding_);
        // Photos are appended mask by mask, and each record carries the folder in kat, which is
        // what the lookup above finds the next time.
        for (const std::string_view mask : kFolderMasks)
            for (const std::string& name : findFiles(folder, mask))
                if (takes(folder + name, leftOut, tooLarge))
                    appendPhoto(folder + name, folder);
    }
    if (!tooLarge.empty())
        notices.push_back({.kind = AdditionNotice::Kind::TooLarge, .names = std::move(tooLarge)});
    // The folder's hidden files are the system's and the programs', not the customer's photos.
    for (const std::string& name : findFiles(folder, "*"))
        if (!name.starts_with('.') && !isPhotoName(name))
            leftOut.push_back(name);
    if (!leftOut.empty())
        notices.push_back({.kind = AdditionNotice::Kind::LeftOut, .names = std::move(leftOut)});
}

std::vector<AdditionNotice> OrderDesk::addDropped(const std::vector<std::string>& files,
                                                  const std::vector<std::string>& folders)
{
    std::vector<std::string> photos;
    std::vector<std::string> leftOut;
    for (const std::string& path : files) {
        // Dropped files are sorted by name first; only those with a photo extension reach the
        // header check in appendFiles.
        if (isPhotoName(fileNamePart(path)))
            photos.push_back(path);
        else
            leftOut.push_back(fileNamePart(path));
    }
    std::vector<AdditionNotice> notices;
    appendFiles(photos, notices, leftOut);
    if (!leftOut.empty())
        notices.push_back({.kind = AdditionNotice::Kind::LeftOut, .names = std::move(leftOut)});
    for (const std::string& folder : folders)
        appendFolderPhotos(folder, notices);
    return notices;
}

void OrderDesk::appendPhoto(const std::string& path, const std::string& folder)
{
    // A new record starts with quantity 1 and the fill chosen for all; loose files get no kat.
    // Posting fires AfterPost and so the totals.
    photos_.append();
    photos_.setPlik(path);
    if (!folder.empty())
        photos_.setKat(folder);
    photos_.setIlosc(1);
    photos_.setNazwa(fileNamePart(path));
    order::PhotoFit fit;
    fit.fill = fillForAll_;
    photos_.setFit(fit);
    photos_.post();
}

std::optional<order::PrintSize> OrderDesk::paperShape() const
{
    return fitsPhotos_ ? order::parsePrintSize(choices_.printSize) : std::nullopt;
}

void OrderDesk::setFillForAll(order::PaperFill fill)
{
    fillForAll_ = fill;
    // Only the fill is replaced, so each record's own frame stays in its fit for when it is chosen
    // again.
    for (int row = 0; row < photos_.recordCount(); ++row) {
        order::PhotoFit fit = photos_.record(row).fit;
        fit.fill = fill;
        photos_.changeFit(row, fit);
    }
}

void OrderDesk::setPhotoFit(int row, const order::PhotoFit& fit)
{
    photos_.changeFit(row, fit);
}

std::string OrderDesk::photoFolderToOpen() const
{
    // An installed program's own folder is a system folder with no photos in it: the customer's home is.
    const std::string last = lastPhotoFolder();
    if (!last.empty())
        return last;
    // An empty ownFolder means the launcher named none and the program runs from its own folder,
    // which is then opened; otherwise the home is.
    return environment_.ownFolder.empty() ? folderPart(environment_.executablePath) : environment_.homeFolder;
}

std::string OrderDesk::lastPhotoFolder() const
{
    const std::string last = programSettings_ ? programSettings_->current().lastPhotoFolder : "";
    std::error_code error;
    // A folder that no longer exists, or whose check fails, counts as none; the error_code keeps
    // is_directory from throwing.
    return !last.empty() && std::filesystem::is_directory(pathOf(last), error) ? last : "";
}

void OrderDesk::rememberPhotoFolder(const std::string& folder)
{
    // Nothing is written when the folder is unchanged, so repeated additions from one folder cost
    // no file write.
    if (!programSettings_ || folder == programSettings_->current().lastPhotoFolder)
        return;
    (void)programSettings_->change([&](ProgramSettings& settings) { settings.lastPhotoFolder = folder; });
}

// The photo as it was stored goes on the undo list (an edit under way is dropped with it); a new
// record not yet stored is only cancelled.
void OrderDesk::removeCurrentPhoto()
{
    if (photos_.recordCount() == 0)
        return;
    if (photos_.state() != order::PhotoList::State::Insert) {
        // recNo is 1-based, so row is the 0-based place the record returns to on restore.
        const int row = photos_.recNo() - 1;
        removedPhotos_.emplace_back(row, photos_.record(row));
        // Example: the eleventh removal pushes the first one out of the list.
        if (removedPhotos_.size() > kMostRemovalsUndone)
            removedPhotos_.pop_front();
    }
    photos_.remove();
}

bool OrderDesk::restoreRemovedPhoto()
{
    if (removedPhotos_.empty())
        return false;
    // Each restore takes the latest removal, so repeated calls undo removals newest first; a
    // skipped one is gone for good.
    auto [row, photo] = std::move(removedPhotos_.back());
    removedPhotos_.pop_back();
    // Added again meanwhile: it is in the list already.
    if (photos_.locate("Plik", photo.Plik))
        return false;
    photos_.restore(row, std::move(photo));
    return true;
}

std::optional<std::string> OrderDesk::currentPhotoPath() const
{
    if (photos_.recordCount() == 0)
        return std::nullopt;
    return photos_.current().Plik;
}

void OrderDesk::editPhoto(int row)
{
    // The grid's rows are 0-based and the list's record numbers 1-based.
    photos_.setRecNo(row + 1);
    photos_.edit();
}

void OrderDesk::storeQuantity(int row, const std::string& text)
{
    // An edit already under way on this row is reused; any other row is made current and put into
    // Edit state first. The text is then stored and posted at once.
    if (row + 1 != photos_.recNo() || photos_.state() != order::PhotoList::State::Edit)
        editPhoto(row);
    photos_.setQuantityText(text);
    photos_.post();
}

void OrderDesk::storeEdit()
{
    // Only a record in Edit state is posted; in any other state nothing happens.
    if (photos_.state() == order::PhotoList::State::Edit)
        photos_.post();
}

void OrderDesk::abandonEdit()
{
    photos_.cancel();
}

void OrderDesk::selectPhoto(int row)
{
    photos_.setRecNo(row + 1);
}

void OrderDesk::startNewRecord()
{
    // adding_ is false here, so AfterInsert cancels the appended record at once.
    photos_.append();
}

PriceDownload OrderDesk::downloadPriceList(std::function<void()> waitHook)
{
    PriceDownload result{.url = order::priceListUrl(webTls_, webHost_, webPort_)};
    try {
        // The local guard's destructor clears the flag on return and on throw alike, so
        // downloading() reports the fetch only while it runs.
        downloading_ = true;
        struct NoLongerDownloading {
            bool& downloading;
            ~NoLongerDownloading() { downloading = false; }
        } noLongerDownloading{downloading_};
        const net::ScopedWaitHook hook(std::move(waitHook));
        order::downloadPriceList(http_, result.url, ownFolder_ + std::string(order::kPriceListName));
        result.downloaded = true;
    } catch (const std::exception& error) {
        // A failure returns before the list is read again, so the prices and whether the list is
        // current stay as they were.
        result.failureDetail = transmission::failureDetail("Cennik: " + result.url, error);
        return result;
    }
    // A new list brings a new delivery price too: the totals and the order must show it at once.
    const order::PriceList prices = priceList();
    // Only the delivery price is read again here; the print price follows when the window calls
    // readPrintPrice.
    shippingPrice_ = prices.deliveryPrice(choices_.pickup);
    priceListCurrent_ = isCurrent(prices, environment_.clock, result.priceListDateError);
    changed();
    return result;
}

// One order at a time: the one a stop, a failure or a crash left is finished, dropped or set aside
// first.
bool OrderDesk::settleLeftOrder(const LeftOrderChoice& choice) const
{
    // The order is built once, so the journal path and the order that settle compares against come
    // from the same data.
    const transmission::Order current = order();
    return choice.settle(transmission::journalPath(current), current, photos_, environment_.clock);
}

bool OrderDesk::journalWaits() const
{
    return transmission::journalWaits(order());
}

Sending OrderDesk::sending()
{
    return sendingOf(order(), photos_, environment_.clock, environment_.regional);
}

Sending sendingOf(transmission::Order order, order::PhotoList& photos, const Clock& clock, const Regional& formats)
{
    // State shared by the lambdas across threads: the order thread's copy of the list and whether
    // planning finished.
    struct Planning {
        order::PhotoList photos;  // the order thread's copy
        bool planned = false;
    };
    auto planning = std::make_shared<Planning>();
    auto sent = std::make_shared<const transmission::Order>(std::move(order));
    return {
        .prepare = [planning, &photos] { planning->photos = photos.detachedCopy(); },
        .send = [planning, sent, &clock, &formats](transmission::Progress& progress) {
            transmission::OrderJournal planned = transmission::PlanOrder(*sent, planning->photos, clock, formats, progress);
            // planned is set before sending, so conclude takes the new names also when the send
            // itself fails, but not when PlanOrder threw.
            planning->planned = true;
            return transmission::SendPlannedOrder(*sent, std::move(planned), clock, progress);
        },
        .conclude = [planning, &photos] {
            if (planning->planned)
                photos.takeNamesFrom(planning->photos);
        },
        .kept = [sent] { return transmission::journalWaits(*sent); },
    };
}

order::PriceList OrderDesk::priceList() const
{
    // The customer's list; the laboratory's while the customer has none (a folder it could not be
    // copied into).
    const std::string own = ownFolder_ + std::string(order::kPriceListName);
    std::error_code error;
    // exists with an error_code does not throw; a failed check counts as no file, and the
    // laboratory's list is used.
    return order::PriceList(std::filesystem::exists(pathOf(own), error) ? own
                                                                        : laboratoryFolder_ + std::string(order::kPriceListName));
}

std::string OrderDesk::laboratoryCertificate() const
{
    return laboratoryFolder_ + net::kLaboratoryCertificateName;
}

} // namespace fotozam::desk
