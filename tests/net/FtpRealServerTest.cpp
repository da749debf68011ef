/*
 * Drives FtpClient against a local FTP server started by LocalLab, first uploading an order tree
 * and checking the bytes on disk, then checking that refusals from the server come out as
 * FtpError. The upload test makes nested directories, one with a non-ASCII name, appends files
 * into them and reads the results straight from the server's root folder.
 */
#include "net/FtpClient.h"

#include "support/LocalLab.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fotozam::net {
namespace {

TEST(FtpRealServer, UploadsAnOrderToPyftpdlib)
{
    test::LocalLab lab({"--only", "ftp"});
    test::TempFolder local;
    // One MiB of a single byte, and a second file of 70000 bytes that covers every byte value,
    // since 7 and 256 share no factor.
    const std::string first(1 << 20, 'a');
    std::string second;
    for (int i = 0; i < 70000; ++i)
        second += static_cast<char>(i * 7);
    test::writeFile(local.file("a.jpg"), first);
    test::writeFile(local.file("b.jpg"), second);
    // A zero-byte upload must still create the file on the server.
    test::writeFile(local.file("empty.jpg"), "");

    FtpClient client({.host = "127.0.0.1", .port = lab.ftpPort(), .user = "scjsxrr", .password = "wilmrot4kan",
                      .replyTimeout = std::chrono::milliseconds(5000)});
    client.connect();
    client.makeDirectory("zamówienie");
    client.changeDirectory("zamówienie");
    client.makeDirectory("Foto");
    client.changeDirectory("Foto");
    client.append(local.file("a.jpg"));
    client.append(local.file("b.jpg"));
    // Sending b.jpg a second time is expected to leave its content doubled, as checked below.
    client.append(local.file("b.jpg"));
    client.changeToParentDirectory();
    // The second argument gives the remote name, which differs from the local one.
    client.append(local.file("empty.jpg"), "Opis.Txt");
    client.disconnect();

    // The lab reads names in code page 1250, as the program sends them.
    const std::filesystem::path order = std::filesystem::path(lab.ftpRoot()) / "zamówienie";
    EXPECT_TRUE(test::readFile((order / "Foto/a.jpg").string()) == first);
    EXPECT_TRUE(test::readFile((order / "Foto/b.jpg").string()) == second + second) << "APPE appends";
    EXPECT_TRUE(std::filesystem::exists(order / "Opis.Txt"));
    EXPECT_EQ(std::filesystem::file_size(order / "Opis.Txt"), 0u);
}

TEST(FtpRealServer, RefusalsFromARealServerAreErrors)
{
    test::LocalLab lab({"--only", "ftp"});
    FtpClient wrongPassword({.host = "127.0.0.1", .port = lab.ftpPort(), .user = "scjsxrr", .password = "x"});
    EXPECT_THROW(wrongPassword.connect(), FtpError);
    // A refused login must leave the client disconnected.
    EXPECT_FALSE(wrongPassword.isConnected());

    FtpClient client({.host = "127.0.0.1", .port = lab.ftpPort(), .user = "scjsxrr", .password = "wilmrot4kan"});
    client.connect();
    // Changing into a missing directory and making one that already exists are both expected to
    // throw.
    EXPECT_THROW(client.changeDirectory("brak"), FtpError);
    client.makeDirectory("a");
    EXPECT_THROW(client.makeDirectory("a"), FtpError);
    client.disconnect();
}

} // namespace
} // namespace fotozam::net
