// The parts of PGP checking that need no gpg: the signature text and the key block check.
#include "platform/Codepage.h"
#include "stations/PGPKeyBlock.h"
#include "stations/PGPSignatureText.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace quarn {
namespace {

std::string Ansi(std::string_view utf8) {
    return Utf8ToCp1252(utf8);
}

TPGPSignatureReport GoodReport() {
    TPGPSignatureReport report;
    report.hasKey = true;
    report.signer = "Alice <alice@example.org>";
    report.keyId = "0x1A2B3C4D";
    report.checked = true;
    report.verified = true;
    report.validity = 3;
    report.created = 1700000000; // 2023-11-14 22:13:20 UTC
    return report;
}

TEST(PGPSignatureText, GermanSentences) {
    struct Case {
        const char* name;
        void (*change)(TPGPSignatureReport&);
        std::string text;
        int sound;
    };
    const std::string signer = "Unterzeichner: \"Alice <alice@example.org>\"\r";
    const std::string date = "Unterzeichnet am 14.11.2023 um 22:13:20 utc.\r";
    const Case cases[] = {
        {"valid", [](TPGPSignatureReport&) {}, signer + Ansi("Die Unterschrift ist gültig.\r") + date, 14},
        {"marginal key", [](TPGPSignatureReport& r) { r.validity = 2; },
         signer + Ansi("Die Unterschrift ist gültig.\r") + date, 14},
        {"unknown validity", [](TPGPSignatureReport& r) { r.validity = 1; },
         signer +
             Ansi("Die Echtheit des Unterzeichnerschlüssels ist unbekannt.\rDie Unterschrift ist gültig.\r") +
             date,
         15},
        {"changed", [](TPGPSignatureReport& r) { r.verified = false; },
         signer + Ansi("Die Unterschrift ist ungültig, die Nachricht wurde verändert.\r") + date, 16},
        {"key states",
         [](TPGPSignatureReport& r) {
             r.keyRevoked = true;
             r.keyDisabled = true;
             r.keyExpired = true;
             r.created = -1;
         },
         signer +
             Ansi("Die Unterschrift ist gültig.\rDer Schlüssel wurde zurückgezogen.\rDer Schlüssel wurde "
                  "deaktiviert.\rDer Schlüssel ist abgelaufen.\r"),
         14},
        {"unknown key",
         [](TPGPSignatureReport& r) {
             r.hasKey = false;
             r.checked = false;
             r.verified = false;
             r.validity = 0;
         },
         "Unterzeichner: Unbekannt (ID=0x1A2B3C4D)\r" + Ansi("Die Unterschrift wurde nicht überprüft.\r"),
         15},
    };
    for (const Case& c : cases) {
        TPGPSignatureReport report = GoodReport();
        c.change(report);
        const TPGPSignatureText result = BuildSignatureText(report, false);
        EXPECT_EQ(result.text, c.text) << c.name;
        EXPECT_EQ(result.soundEvent, c.sound) << c.name;
    }
}

TEST(PGPSignatureText, DetailedLines) {
    TPGPSignatureReport report = GoodReport();
    report.keyExpired = true;

    EXPECT_EQ(
        BuildSignatureText(report, true).text,
        "Signer: \"Alice <alice@example.org>\"\rChecked: true.\rVerified: true.\rKeyValidity: complete.\r"
        "Date/Time: 2023-11-14 22:13:20 utc.\rKeyRevoked: false.\rKeyDisabled: false.\rKeyExpired: true.\r");

    report.hasKey = false;
    report.checked = false;
    report.verified = false;
    report.validity = 7;
    report.created = -1;
    EXPECT_EQ(BuildSignatureText(report, true).text,
              "Signer: Unknown, ID=0x1A2B3C4D\rChecked: false.\rVerified: false.\rKeyValidity: ???.\r"
              "KeyRevoked: false.\rKeyDisabled: false.\rKeyExpired: true.\r");
}

TEST(PGPSignatureText, LongSignerIsWrappedUnderTheLabel) {
    TPGPSignatureReport report = GoodReport();
    report.signer = "Alice Wunderland vom Amateurfunkverein Koeln-Sued <alice@example.org>";

    const std::string text = BuildSignatureText(report, false).text;

    const std::string firstLine = text.substr(0, text.find('\r'));
    EXPECT_LE(firstLine.size(), 72u - 9u);
    EXPECT_EQ(text.substr(firstLine.size(), 17), "\r" + std::string(16, ' '));
    EXPECT_NE(text.find("<alice@example.org>\"\r"), std::string::npos) << text;
}

std::string Armoured(std::string_view packets, std::string_view label = "PUBLIC KEY BLOCK") {
    const QByteArray base64 = QByteArray::fromStdString(std::string(packets)).toBase64();
    return "-----BEGIN PGP " + std::string(label) + "-----\rVersion: Test\r\r" + base64.toStdString() +
           "\r-----END PGP " + std::string(label) + "-----\r";
}

TEST(PGPKeyBlock, OnlyPublicKeyPacketsPass) {
    using std::string_literals::operator""s;
    struct Case {
        const char* name;
        std::string packets;
        TKeyBlockContent content;
    };
    const std::string publicKey = "\xC6\x03\x04\x00\x00"s;
    const std::string userId = "\xCD\x01X"s;
    const Case cases[] = {
        {"public key, user id, signature", publicKey + userId + "\xC2\x02\x04\x00"s,
         TKeyBlockContent::PublicKeys},
        {"old-format public key and sub-key", "\x99\x00\x02\x04\x00\xB8\x01\x04"s,
         TKeyBlockContent::PublicKeys},
        {"two-byte length", "\xC6\xC0\x00"s + std::string(192, 'k'), TKeyBlockContent::PublicKeys},
        {"secret key", "\xC5\x03\x04\x00\x00"s, TKeyBlockContent::SecretKeys},
        {"old-format secret key", "\x94\x02\x04\x00"s, TKeyBlockContent::SecretKeys},
        {"secret sub-key behind a public key", publicKey + "\xC7\x01\x04"s, TKeyBlockContent::SecretKeys},
        {"secret key after a foreign packet", "\xCB\x01x\xC5\x01\x04"s, TKeyBlockContent::SecretKeys},
        {"compressed data", publicKey + "\xC8\x02\x01\x00"s, TKeyBlockContent::Damaged},
        {"literal data", "\xCB\x01x"s, TKeyBlockContent::Damaged},
        {"length past the end", "\xC6\x09\x04"s, TKeyBlockContent::Damaged},
        {"partial length", "\xC6\xE1\x04\x00"s, TKeyBlockContent::Damaged},
        {"indeterminate old length", "\x9B\x04\x00"s, TKeyBlockContent::Damaged},
        {"not a packet", "\x46\x01\x04"s, TKeyBlockContent::Damaged},
        {"nothing", ""s, TKeyBlockContent::Damaged},
    };
    for (const Case& c : cases) {
        const TKeyBlock block = ReadPublicKeyBlock(Armoured(c.packets));
        EXPECT_EQ(block.content, c.content) << c.name;
        EXPECT_EQ(block.packets, c.content == TKeyBlockContent::PublicKeys ? c.packets : "") << c.name;
    }
}

TEST(PGPKeyBlock, ArmourMustBeAWholePublicKeyBlock) {
    using std::string_literals::operator""s;
    const std::string packets = "\xC6\x03\x04\x00\x00"s;
    const std::string good = Armoured(packets);
    struct Case {
        const char* name;
        std::string text;
        TKeyBlockContent content;
    };
    const Case cases[] = {
        {"text around it, LF lines", "Hallo\n" + good + "73\n", TKeyBlockContent::PublicKeys},
        {"private armour", Armoured(packets, "PRIVATE KEY BLOCK"), TKeyBlockContent::SecretKeys},
        {"message armour", Armoured(packets, "MESSAGE"), TKeyBlockContent::Damaged},
        {"no end line", good.substr(0, good.find("-----END")), TKeyBlockContent::Damaged},
        {"bad base64",
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\rxC*DBAAA\r-----END PGP PUBLIC KEY BLOCK-----\r",
         TKeyBlockContent::Damaged},
        {"wrong checksum",
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\rxgMEAAA=\r=AAAA\r-----END PGP PUBLIC KEY BLOCK-----\r",
         TKeyBlockContent::Damaged},
        {"a second armour inside",
         "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\rxgMEAAA=\r-----BEGIN PGP PRIVATE KEY "
         "BLOCK-----\r-----END PGP PUBLIC KEY BLOCK-----\r",
         TKeyBlockContent::Damaged},
        {"nothing", "", TKeyBlockContent::Damaged},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadPublicKeyBlock(c.text).content, c.content) << c.name;
    }
}

} // namespace
} // namespace quarn
