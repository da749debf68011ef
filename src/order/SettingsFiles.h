#pragma once

// The two small settings files beside the program: "fsrv.ini", the laboratory's server settings,
// only read; and "Ust.ini", the customer's data and last choices, read at show and written at close
// so that a returning customer finds the form filled in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fotozam::order {

inline constexpr std::string_view kServerSettingsName = "fsrv.ini";
inline constexpr std::string_view kCustomerDataName = "Ust.ini";
inline constexpr std::string_view kBuiltInFtpHost = "ftp.fotolab.example";
inline constexpr std::string_view kBuiltInWebHost = "www.fotolab.example";

// How many FTP sessions an order's photos are shared out over when fsrv.ini says nothing: it starts
// with kDefaultFtpSessions and grows up to kMostFtpSessions while more of them send faster.
inline constexpr int kDefaultFtpSessions = 3;
inline constexpr int kMostFtpSessions = 8;

struct FtpAccount {
    std::string host;
    int port = 21;
    std::string user;
    std::string password;
    bool tls = false;  // explicit FTPS
    std::optional<int> sessions;  // the laboratory's fixed number; none: chosen as the order goes
};

struct ServerSettings {
    std::string caption;  // of the order form
    FtpAccount ftp;       // the laboratory's fixed account on the named host
    std::string webHost;  // serves the price list
    int webPort = 80;
    bool webTls = false;  // over HTTPS
    bool fitsPhotos = true;  // photos are fitted to the print's paper as the customer chose
};

// A TCP port written in decimal (1 to 65535), or fallback when the text is no such port.
int portOr(std::string_view text, int fallback);

// [Dane] Nazwa (default "FTP"), Host (default the built-in host), and the optional Port (default 21),
// Tls ("yes": explicit FTPS; absent or "no": plain), Polaczenia (the FTP sessions, 1 to
// kMostFtpSessions, a number beyond them taken as the nearest; absent or no number: none) and Www ("host[:port]" over HTTP, port 80 by
// default, or "https://host[:port]", port 443 by default; default the built-in web host) and
// Kadrowanie ("nie", in any letter case: the laboratory crops by its own rules, the photos go as they
// are; anything else or absent: fitted). A missing file gives the defaults.
ServerSettings readServerSettings(const std::string& path);

// The texts of the form's fields and the displayed texts of its three drop-down lists.
struct CustomerData {
    std::string firstName;  // [Dane] Imie
    std::string surname;    // [Dane] Nazw
    std::string address;    // [Dane] Adr, lines joined by "\n"
    std::string email;      // [Dane] Mail
    std::string phone;      // [Dane] Tel
    std::string pickup;     // [Dane] Odbior
    std::string printSize;  // [Zdjecia] Rozmiar
    std::string paper;      // [Zdjecia] Papier
};

// Every key with the empty text as default; the address decoded.
CustomerData readCustomerData(const std::string& path);

// Writes the eight keys in the order above, also empty ones, in one replacement of the file, so
// that a crash leaves the old customer data or the new, never a mixture. Throws IniWriteError when
// the file cannot be written; then none is written.
void writeCustomerData(const std::string& path, const CustomerData& data);

// The address in one line: every line break becomes the six characters "%13%10", and back.
std::string encodeAddress(std::string_view address);
std::string decodeAddress(std::string_view stored);

// The index of the first item equal to value without regard to letter case; 0 when none is (an
// empty value matches none).
int matchingItem(const std::vector<std::string>& items, std::string_view value);

} // namespace fotozam::order
