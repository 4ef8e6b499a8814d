// TPGP and TPGPCheck against a real gpg, each test in its own temporary GnuPG home.
#include "pgp_test_fixture.h"

#include "foundation/ConfigU.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/GpgStatus.h"
#include "platform/Registry.h"
#include "stations/PGPCheckU.h"
#include "stations/PGPU.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <fstream>
#include <gpg-error.h>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace quarn {
namespace {

using test::GnupgHome;

std::string Ansi(std::string_view utf8) {
    return Utf8ToCp1252(utf8);
}

bool Contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// The received text as the standard handler hands it over: line by line, each with its CR.
std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.push_back(std::string(text.substr(start, end - start)) + "\r");
        start = end + 1;
    }
    return lines;
}

struct Prompted {
    std::string text;
    int kind = 0;
};

class PGPTest : public ::testing::Test {
protected:
    void SetUp() override { InitPGPDLL({"", home_.path().string()}); }

    // Feeds the text to a watcher and returns what it showed.
    std::vector<Prompted> Receive(std::string_view text) {
        std::vector<Prompted> shown;
        TPGPCheck check(
            [&](std::string_view prompt, int kind) {
                shown.push_back({std::string(prompt), kind});
            },
            nullptr);
        for (const std::string& line : Lines(text)) {
            check.Receive(line);
        }
        EXPECT_FALSE(check.Collecting());
        return shown;
    }

    std::string Sign(const std::string& key, const std::string& passphrase, const std::string& text,
                     const std::string& comment = {}) {
        TPGP pgp;
        return pgp.ClearSign(key, passphrase, text, comment);
    }

    GnupgHome home_;
};

TEST_F(PGPTest, SignedTextVerifiesAsValid) {
    const std::string key = home_.GenerateKey("Alice <alice@example.org>", "geheim");
    const std::string text = Ansi("Grüße aus Köln\rZweite Zeile\r- mit Strich\r");

    const std::string signedText = Sign(key, "geheim", text, "73 de DL1ABC");

    EXPECT_TRUE(signedText.starts_with("-----BEGIN PGP SIGNED MESSAGE-----\r"));
    EXPECT_TRUE(Contains(signedText, "\rVersion: Quarn "));
    EXPECT_TRUE(Contains(signedText, "\rComment: 73 de DL1ABC\r"));
    EXPECT_FALSE(Contains(signedText, "\n"));
    const std::vector<Prompted> shown = Receive(signedText);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, 3);
    EXPECT_TRUE(shown[0].text.starts_with("Unterzeichner: \"Alice <alice@example.org>\"\r")) << shown[0].text;
    EXPECT_TRUE(Contains(shown[0].text, Ansi("Die Unterschrift ist gültig.\r"))) << shown[0].text;
    EXPECT_TRUE(Contains(shown[0].text, "Unterzeichnet am ")) << shown[0].text;
    EXPECT_FALSE(Contains(shown[0].text, "Echtheit")) << shown[0].text;

    TPGP pgp;
    pgp.CheckSignature(signedText);
    EXPECT_EQ(pgp.LastSoundEvent(), 14);
}

TEST_F(PGPTest, TextOfAnyLengthIsSigned) {
    const std::string key = home_.GenerateKey("Alice <alice@example.org>", "");
    std::string text;
    while (text.size() < 300000) {
        text += "Eine lange Zeile mit Inhalt, die sich viele Male wiederholt, bis der Text gross ist.\r";
    }

    const std::string signedText = Sign(key, "", text);

    EXPECT_GT(signedText.size(), text.size());
    EXPECT_TRUE(Contains(signedText, text));
    TPGP pgp;
    EXPECT_TRUE(Contains(pgp.CheckSignature(signedText), Ansi("Die Unterschrift ist gültig.")));
}

// Whether the signer's key is authentic is the key's validity, whatever became of the text.
TEST_F(PGPTest, SignatureReportShowsTheValidityOfTheSigningKey) {
    const std::string alice = home_.GenerateKey("Alice <alice@example.org>", "");
    GnupgHome others;
    const std::string bob = others.GenerateKey("Bob <bob@example.org>", "");
    const std::string carol = others.GenerateKey("Carol <carol@example.org>", "");
    std::ofstream(home_.path() / "others.asc")
        << others.ExportPublic("Bob <bob@example.org>") << others.ExportPublic("Carol <carol@example.org>");
    home_.Gpg("--import " + GnupgHome::Quote((home_.path() / "others.asc").string()));
    home_.Gpg("--quick-lsign-key " + bob); // Alice's certificate makes Bob's key fully valid
    const std::string aliceSigned = Sign(alice, "", "Treffen um 10 Uhr\r");
    InitPGPDLL({"", others.path().string()});
    const std::string bobSigned = Sign(bob, "", "Treffen um 10 Uhr\r");
    const std::string carolSigned = Sign(carol, "", "Treffen um 10 Uhr\r");
    InitPGPDLL({"", home_.path().string()});
    test::TempDir settings;
    RegistryStore store(settings.path());
    TConfig config(store, "1.0.0", [] { return 2; });
    const ScopedConfig published(config);

    struct Case {
        const char* name;
        const std::string& signedText;
        bool tampered;
        bool authentic;
        int sound;
    };
    const Case cases[] = {
        {"own key (ultimate)", aliceSigned, false, true, 14},
        {"own key (ultimate), text changed", aliceSigned, true, true, 16},
        {"certified key (full)", bobSigned, false, true, 14},
        {"certified key (full), text changed", bobSigned, true, true, 16},
        {"uncertified key, text changed", carolSigned, true, false, 16},
    };
    for (const Case& c : cases) {
        std::string block = c.signedText;
        if (c.tampered) {
            block.replace(block.find("10 Uhr"), 6, "11 Uhr");
        }
        TPGP pgp;
        config.SetDetailedOutput(false);
        const std::string text = pgp.CheckSignature(block);
        config.SetDetailedOutput(true);
        const std::string detailed = pgp.CheckSignature(block);

        EXPECT_EQ(Contains(text, Ansi("Die Echtheit des Unterzeichnerschlüssels ist unbekannt.\r")),
                  !c.authentic)
            << c.name << ": " << text;
        EXPECT_TRUE(Contains(
            text, c.tampered ? Ansi("Die Unterschrift ist ungültig, die Nachricht wurde verändert.\r")
                             : Ansi("Die Unterschrift ist gültig.\r")))
            << c.name << ": " << text;
        EXPECT_TRUE(Contains(detailed, c.authentic ? "KeyValidity: complete.\r" : "KeyValidity: unknown.\r"))
            << c.name << ": " << detailed;
        EXPECT_EQ(pgp.LastSoundEvent(), c.sound) << c.name;
    }
}

TEST_F(PGPTest, SignatureOfAnUnknownKeyIsNotChecked) {
    GnupgHome other;
    const std::string key = other.GenerateKey("Bob <bob@example.org>", "");
    InitPGPDLL({"", other.path().string()});
    const std::string signedText = Sign(key, "", "Hallo\r");
    InitPGPDLL({"", home_.path().string()});

    TPGP pgp;
    const std::string text = pgp.CheckSignature(signedText);

    EXPECT_EQ(text, "Unterzeichner: Unbekannt (ID=0x" + key.substr(key.size() - 8) + ")\r" +
                        Ansi("Die Unterschrift wurde nicht überprüft.\r"));
    EXPECT_EQ(pgp.LastSoundEvent(), 15);
}

TEST_F(PGPTest, BrokenSignatureBlockShowsTheError) {
    const std::string block = "-----BEGIN PGP SIGNED MESSAGE-----\rHash: SHA256\r\rHallo\r"
                              "-----BEGIN PGP SIGNATURE-----\r\rAAAA\r-----END PGP SIGNATURE-----\r";

    const std::vector<Prompted> shown = Receive(block);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.starts_with("PGP Fehler: \"")) << shown[0].text;
    EXPECT_TRUE(shown[0].text.ends_with(": Decoding\"")) << shown[0].text;
}

class PGPImportTest : public PGPTest {
protected:
    void SetUp() override {
        PGPTest::SetUp();
        bobKey_ = bob_.GenerateKey("Bob <bob@example.org>", "bobs");
        InitPGPDLL({"", bob_.path().string()});
        bobSigned_ = Sign(bobKey_, "bobs", "Von Bob\r");
        InitPGPDLL({"", home_.path().string()});
    }
    void UseConfig(bool collectPublicKeys) {
        config_ = std::make_unique<TConfig>(store_, "1.0.0", [] { return 2; });
        config_->SetCollectPublicKeys(collectPublicKeys);
        published_ = std::make_unique<ScopedConfig>(*config_);
    }
    bool HomeKnows(const std::string& fingerprint, bool secret) const {
        return Contains(home_.ListKeys(secret), fingerprint);
    }

    GnupgHome bob_;
    std::string bobKey_;
    std::string bobSigned_;
    test::TempDir settings_;
    RegistryStore store_{settings_.path()};
    std::unique_ptr<TConfig> config_;
    std::unique_ptr<ScopedConfig> published_;
};

TEST_F(PGPImportTest, ReceivedPublicKeyIsImported) {
    const std::vector<Prompted> shown =
        Receive("Mein Schluessel:\r" + bob_.ExportPublic("Bob <bob@example.org>"));

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "\r" + Ansi("Folgende Schlüssel wurden dem Schlüsselring hinzugefügt:") +
                                 "\r\"Bob <bob@example.org>\"\r");
    EXPECT_TRUE(HomeKnows(bobKey_, false));
    TPGP pgp;
    const std::string text = pgp.CheckSignature(bobSigned_);
    EXPECT_TRUE(Contains(text, "Unterzeichner: \"Bob <bob@example.org>\"\r")) << text;
    EXPECT_TRUE(Contains(text, Ansi("Die Echtheit des Unterzeichnerschlüssels ist unbekannt.\r"))) << text;
    EXPECT_TRUE(Contains(text, Ansi("Die Unterschrift ist gültig.\r"))) << text;
    EXPECT_EQ(pgp.LastSoundEvent(), 15);
}

TEST_F(PGPImportTest, SwitchedOffCollectingImportsNothing) {
    UseConfig(false);

    const std::vector<Prompted> shown = Receive(bob_.ExportPublic("Bob <bob@example.org>"));

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              Ansi("Das automatische Hinzufügen von öffentlichen Schlüsseln zum \rSchlüsselbund "
                   "ist ausgeschaltet."));
    EXPECT_FALSE(HomeKnows(bobKey_, false));
}

TEST_F(PGPImportTest, SecretKeyMaterialIsNeverImported) {
    UseConfig(true);
    const std::string secret = bob_.ExportSecret("Bob <bob@example.org>", "bobs");
    ASSERT_TRUE(Contains(secret, "-----BEGIN PGP PRIVATE KEY BLOCK-----"));
    // The same packets under a public armour label, as a sender would disguise them.
    std::string disguised = secret;
    for (const std::string_view edge : {"BEGIN", "END"}) {
        const std::string label = "-----" + std::string(edge) + " PGP PRIVATE KEY BLOCK-----";
        disguised.replace(disguised.find(label), label.size(),
                          "-----" + std::string(edge) + " PGP PUBLIC KEY BLOCK-----");
    }

    const std::vector<Prompted> shown = Receive(disguised);
    TPGP pgp;
    const std::string direct = pgp.CheckSignature(secret);

    const std::string refused =
        Ansi("Der Schlüsselblock enthält geheime Schlüssel und wurde nicht importiert.");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, refused);
    EXPECT_EQ(direct, refused);
    EXPECT_FALSE(HomeKnows(bobKey_, true));
    EXPECT_FALSE(HomeKnows(bobKey_, false));
}

TEST_F(PGPImportTest, DamagedKeyBlockIsNotImported) {
    std::string block = bob_.ExportPublic("Bob <bob@example.org>");
    // One base64 character of the key data changed: the armour checksum no longer matches.
    const std::size_t data = block.find("\n\n") + 10;
    block[data] = block[data] == 'A' ? 'B' : 'A';

    const std::vector<Prompted> shown = Receive(block);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, Ansi("Der Schlüsselblock ist beschädigt oder enthält nicht nur öffentliche "
                                  "Schlüssel und wurde nicht importiert."));
    EXPECT_FALSE(HomeKnows(bobKey_, false));
}

TEST_F(PGPImportTest, ImportReportsWhetherTheKeyRingChanged) {
    const std::string added = "\r" + Ansi("Folgende Schlüssel wurden dem Schlüsselring hinzugefügt:") +
                              "\r\"Bob <bob@example.org>\"\r";
    const std::string unchanged = "\r" +
                                  Ansi("Folgende Schlüssel sind bereits unverändert im Schlüsselring:") +
                                  "\r\"Bob <bob@example.org>\"\r";
    const std::string first = bob_.ExportPublic("Bob <bob@example.org>");
    TPGP pgp;

    EXPECT_EQ(pgp.CheckSignature(first), added);
    EXPECT_EQ(pgp.CheckSignature(first), unchanged);
    bob_.Gpg("--pinentry-mode loopback --passphrase bobs --quick-add-key " + bobKey_ + " ed25519 sign");
    EXPECT_EQ(pgp.CheckSignature(bob_.ExportPublic("Bob <bob@example.org>")), added);
}

// The public key packet alone, armoured: gpg refuses a key without a user id.
std::string KeyWithoutUserId(const GnupgHome& home, const std::string& userId) {
    const std::string packets = home.Gpg("--export " + GnupgHome::Quote("=" + userId));
    // Old-format packet header with a one-byte length, as gpg writes short key packets.
    EXPECT_EQ(static_cast<unsigned char>(packets.at(0)), 0x98);
    const std::string key = packets.substr(0, 2 + static_cast<unsigned char>(packets.at(1)));
    return "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\r" +
           QByteArray::fromStdString(key).toBase64().toStdString() + "\r-----END PGP PUBLIC KEY BLOCK-----\r";
}

TEST_F(PGPImportTest, RefusedImportShowsTheKeyRingSentenceThenTheEnginesReason) {
    struct Case {
        const char* name;
        std::string block;
        bool keyRingIsAFolder;
        gpg_err_code_t reason;
    };
    const Case cases[] = {
        {"key without a user id", KeyWithoutUserId(bob_, "Bob <bob@example.org>"), false, GPG_ERR_NO_USER_ID},
        // Not even root can write a key ring that is a folder; gpg says nothing about the keys then.
        {"key ring that is a folder", bob_.ExportPublic("Bob <bob@example.org>"), true,
         GPG_ERR_NOT_PROCESSED},
    };
    for (const Case& c : cases) {
        GnupgHome home;
        home.GenerateKey("Alice <alice@example.org>", ""); // the agent runs
        if (c.keyRingIsAFolder) {
            std::filesystem::remove(home.path() / "pubring.kbx");
            std::filesystem::create_directory(home.path() / "pubring.kbx");
        }
        InitPGPDLL({"", home.path().string()});

        TPGP pgp;
        const std::string text = pgp.CheckSignature(c.block);

        EXPECT_EQ(text, Ansi("Die Schlüssel können nicht zum Schlüsselbund hinzugefügt werden,\rda eine "
                             "andere Anwendung (z.B. PGPKeys) auf diesen zugreift.\r") +
                            PGPErrorText(GpgStatus(c.reason)))
            << c.name;
        if (!c.keyRingIsAFolder) {
            EXPECT_FALSE(Contains(home.ListKeys(false), bobKey_)) << c.name;
        }
    }
    InitPGPDLL({"", home_.path().string()});
}

TEST_F(PGPTest, PassphraseIsTestedEvenWhenTheAgentRemembersIt) {
    const std::string key = home_.GenerateKey("Alice <alice@example.org>", "richtig");
    TPGP pgp;

    EXPECT_FALSE(pgp.CheckPassphrase(key, "falsch"));
    EXPECT_TRUE(pgp.CheckPassphrase(key, "richtig"));
    pgp.ClearSign(key, "richtig", "gecacht\r", {});
    EXPECT_FALSE(pgp.CheckPassphrase(key, "falsch"));
    EXPECT_TRUE(pgp.CheckPassphrase(key, "richtig"));
}

TEST_F(PGPTest, PassphraseCheckLeavesTheAgentsCacheAlone) {
    const std::string key = home_.GenerateKey("Alice <alice@example.org>", "richtig");
    TPGP pgp;
    pgp.ClearSign(key, "richtig", "gecacht\r", {}); // the agent remembers the passphrase from here on

    pgp.CheckPassphrase(key, "richtig");
    pgp.CheckPassphrase(key, "falsch");

    // Still remembered: signing takes no passphrase at all, as other programs of the user expect.
    EXPECT_NO_THROW(pgp.ClearSign(key, "", "noch gecacht\r", {}));
}

TEST_F(PGPTest, HomeFromTheEnvironmentIsTheDefault) {
    const std::string key = home_.GenerateKey("Alice <alice@example.org>", "richtig");
    ::setenv("GNUPGHOME", home_.path().c_str(), 1);
    InitPGPDLL();
    {
        TPGP pgp;
        const std::string signedText = pgp.ClearSign(key, "richtig", "Hallo\r", {});
        EXPECT_TRUE(Contains(pgp.CheckSignature(signedText), Ansi("Die Unterschrift ist gültig.")));
        EXPECT_FALSE(pgp.CheckPassphrase(key, "falsch"));
    }
    ::unsetenv("GNUPGHOME");
}

TEST_F(PGPTest, PrivateKeysAreListedWithTheirAlgorithm) {
    std::vector<TPGPKeyLine> list{{"alt", "x"}};
    {
        TPGP pgp;
        EXPECT_EQ(pgp.GetPrivateKeys(list), -1);
        EXPECT_TRUE(list.empty());
    }
    GnupgHome other;
    other.GenerateKey("Bob <bob@example.org>", "");
    std::ofstream(home_.path() / "bob.asc") << other.ExportPublic("Bob <bob@example.org>");
    home_.Gpg("--import " + GnupgHome::Quote((home_.path() / "bob.asc").string()));
    {
        TPGP pgp; // a public key alone gives no line to select
        EXPECT_EQ(pgp.GetPrivateKeys(list), -1);
        EXPECT_TRUE(list.empty());
    }
    const std::string rsa = home_.GenerateKey("Alice <alice@example.org>", "", "rsa1024");
    const std::string ed = home_.GenerateKey("J\xC3\xBCrgen <j@example.org>", "");

    TPGP pgp;
    EXPECT_EQ(pgp.GetPrivateKeys(list), 0);

    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].text, "Alice <alice@example.org> [RSA]");
    EXPECT_EQ(list[0].fingerprint, rsa);
    EXPECT_EQ(list[1].text, "J\xFCrgen <j@example.org> [22?]");
    EXPECT_EQ(list[1].fingerprint, ed);

    std::ofstream(home_.path() / "gpg.conf", std::ios::app) << "default-key " << ed << "\n";
    EXPECT_EQ(pgp.GetPrivateKeys(list), 1);
}

TEST_F(PGPTest, OperationsBelongToTheCreatingThread) {
    TPGP pgp;
    std::vector<TPGPKeyLine> list;
    bool asserted = false;
    std::thread other([&] {
        try {
            pgp.GetPrivateKeys(list);
        } catch (const EAssertionFailed&) {
            asserted = true;
        }
    });
    other.join();
    EXPECT_TRUE(asserted);
}

TEST(PGPWithoutEngine, NothingIsCollectedAndNothingShown) {
    InitPGPDLL({"/nonexistent/quarn-gpg", ""});
    std::vector<std::string> shown;
    TPGPCheck check([&](std::string_view text, int) { shown.emplace_back(text); }, nullptr);

    EXPECT_FALSE(PGPLoaded());
    EXPECT_THROW(TPGP(), EPGP);
    check.Receive("-----BEGIN PGP SIGNED MESSAGE-----\r");
    EXPECT_FALSE(check.Collecting());
    for (const char* line : {"Hash: SHA256\r", "\r", "Text\r", "-----BEGIN PGP SIGNATURE-----\r", "AAAA\r",
                             "-----END PGP SIGNATURE-----\r"}) {
        check.Receive(line);
    }
    EXPECT_TRUE(shown.empty());
    InitPGPDLL();
}

TEST_F(PGPTest, OnlyWholeBeginLinesStartABlock) {
    struct Case {
        const char* line;
        bool starts;
    };
    const Case cases[] = {
        {"-----BEGIN PGP SIGNED MESSAGE-----\r", true},     {"-----BEGIN PGP PUBLIC KEY BLOCK-----\r", true},
        {"-----BEGIN PGP SIGNED MESSAGE-----", false},      // no CR yet
        {"-----BEGIN PGP PRIVATE KEY BLOCK-----\r", false}, // never collected
        {"-----BEGIN PGP MESSAGE-----\r", false},           {"  -----BEGIN PGP SIGNED MESSAGE-----\r", false},
        {"----------------------------\r", false}, // 29 characters with its CR
    };
    for (const Case& c : cases) {
        TPGPCheck check([](std::string_view, int) {}, nullptr);
        check.Receive(c.line);
        EXPECT_EQ(check.Collecting(), c.starts) << c.line;
    }
}

TEST_F(PGPTest, BlockThatNeverEndsIsDroppedPastOneMebibyte) {
    std::vector<std::string> shown;
    TPGPCheck check([&](std::string_view text, int) { shown.emplace_back(text); }, nullptr);
    check.Receive("-----BEGIN PGP SIGNED MESSAGE-----\r");
    const std::string line(1000, 'x');
    std::size_t received = 36;
    while (check.Collecting() && received < 2 * TPGPCheck::kMaxBlock) {
        check.Receive(line + "\r");
        received += line.size() + 1;
    }

    EXPECT_FALSE(check.Collecting());
    EXPECT_GT(received, TPGPCheck::kMaxBlock);
    EXPECT_LT(received, TPGPCheck::kMaxBlock + 2 * line.size());
    EXPECT_EQ(shown, std::vector<std::string>{Ansi("PGP-signierte Nachricht zu groß.")});
    // The next block is collected afresh.
    check.Receive("-----BEGIN PGP SIGNED MESSAGE-----\r");
    EXPECT_TRUE(check.Collecting());
}

} // namespace
} // namespace quarn
