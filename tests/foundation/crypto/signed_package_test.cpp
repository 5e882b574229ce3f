/*
 * The tests sign a file or a folder into a zip that holds the payload and an Information.ini
 * description, then extract it again with a certificate. Data starts in source_, the signed
 * package goes to output_, and extraction writes to target_, so each stage can be inspected on its
 * own. Tests of bad packages pass a good one through Rewritten, which lets a callback alter, drop
 * or add entries on the way to a copy. The OpenSSL settings are shared by the whole process, so a
 * test must set them before it signs, and the fixture puts the defaults back afterwards.
 */
#include "foundation/crypto/signed_package.h"

#include "foundation/crypto/open_ssl.h"
#include "foundation/crypto/open_ssl_exception.h"
#include "foundation/crypto/open_ssl_settings.h"
#include "foundation/files/zip_archive.h"
#include "foundation/serialisation/bloque_file.h"
#include "foundation/text/text_codec.h"
#include "testing/foundation/temp_folder.h"
#include "testing/foundation/test_certificates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace ardela::foundation {
namespace {

using ::testing::ElementsAre;
using testing::ForeignCertificate;
using ::testing::HasSubstr;
using testing::SignerCertificate;
using testing::TempFolder;
using ::testing::UnorderedElementsAre;

// The key store as the packages see it: answers the signer's certificate and records the reference.
class FakeCertificatStore : public ICertificatStore {
public:
    // The answer is the same whatever the reference, so a wrong reference shows up only in the
    // recorded list and not as a signing failure.
    void GetCertificat(const std::string& Reference, std::string& Certificat, std::string& PassWord) override
    {
        asked.push_back(Reference);
        Certificat = SignerCertificate().Set.Certificat;
        PassWord = SignerCertificate().PassWord;
    }
    std::vector<std::string> asked;
};

class SignedPackageTest : public ::testing::Test {
protected:
    // Runs after each test, even one that leaves the settings alone, so that an editor name or a
    // reference set by one test cannot reach the next.
    void TearDown() override { SetOpenSSLSettings({}); }

    // Information.ini lands in source_ because signing writes it beside the data file. The package
    // goes to another folder, which keeps the two results apart.
    std::filesystem::path SignedDataPackage()
    {
        const auto data = source_.Write("data.bin", content_);
        const auto package = output_.path() / "paquet.zip";
        TSignedPackage::Ardela_SignFic(data, package, keys_);
        return package;
    }

    // A copy of the package with its entries passed through Change (name, bytes) first.
    std::filesystem::path
    Rewritten(const std::filesystem::path& package,
              const std::function<void(TZipWriter&, const std::string&, std::string&)>& change)
    {
        // The name differs from the package's because the original is still being read while the
        // copy is written. Every call reuses this name, so use one result before asking for the
        // next.
        const auto copy = output_.path() / "modifie.zip";
        const TZipReader reader(package);
        TZipWriter writer(copy);
        for (const std::string& name : reader.EntryNames()) {
            std::string bytes = reader.Read(name);
            // The callback does the writing itself. An entry it does not add is missing from the
            // copy, and it may add more than it was given.
            change(writer, name, bytes);
        }
        // A zip keeps its directory at the end, so the copy must be finished before its path is
        // handed to a reader.
        writer.Close();
        return copy;
    }

    // This makes 70009 bytes, more than a 64 KiB buffer holds. The long run of one letter also
    // means that any other letter written into it is a real change.
    const std::string content_ = std::string(70000, 'a') + "programme";
    FakeCertificatStore keys_;
    TempFolder source_;
    TempFolder output_;
    TempFolder target_;
};

TEST_F(SignedPackageTest, SignFicWritesInformationBesideTheFileAndPackagesBoth)
{
    // The accented name exercises the conversion to single-byte text, and the double slash of the
    // URL exercises the escaping.
    TOpenSSLSettings settings;
    settings.EditeurNom = "Éditeur SARL";
    settings.PageInformationCertificat = "https://example.org/certificat";
    SetOpenSSLSettings(settings);
    const auto package = SignedDataPackage();

    // One signing asks the key store exactly once, here with the reference that applies when the
    // settings name none.
    EXPECT_THAT(keys_.asked, ElementsAre("L05Swxwoizyoa"));
    const std::string information = TempFolder::Read(source_.path() / "Information.ini");
    const TZipReader reader(package);
    EXPECT_THAT(reader.EntryNames(), UnorderedElementsAre("data.bin", "Information.ini"));
    EXPECT_EQ(reader.Read("data.bin"), content_);
    EXPECT_EQ(reader.Read("Information.ini"), information);

    // Windows-1252 bytes; the URL is protected from the comment rule of the format.
    for (const char* expected :
         {"[Editeur]\r\nNom=\xC9"
          "diteur SARL\r\nAdresse=\r\n[END]\r\n\r\n[Logiciel]\r\nNom=ArDeLa\r\nVersion=",
          "[Signature]\r\nVersion=2021-11\r\nType=sha384 encod\xE9 en base64\r\n"
          "Certificat=Certificat X509 - sha256WithRSAEncryption - autosign\xE9\r\n"
          "Dll-nom=libcrypto-1_1-x64.dll\r\nDll-organisme=OpenSSL Librairy\r\nDll-version=1.1.1.12 "
          "(1.1.1u)\r\nData=",
          "\r\nInformation=%%BF%https:%2F%2Fexample.org%2Fcertificat\r\nDate=",
          "\r\n[END]\r\n\r\n[ENDFILE]\r\n"}) {
        // Each fragment spans several lines with their line ends, so the order of the keys is
        // checked too. What varies, such as version, date and signature, falls between the
        // fragments. The first literal is split after \xC9 because the d that follows is a
        // hexadecimal digit and would be taken into the escape.
        EXPECT_THAT(information, HasSubstr(expected));
    }
    // The reader works on UTF-8, hence the conversion first. It also undoes the escaping, so the
    // URL comes back with its slashes.
    const TBloqueFile readBack = TBloqueFile::CreateFromStr(Windows1252ToUtf8(information));
    EXPECT_EQ(readBack.ReadString("Editeur", "Nom", ""), "Éditeur SARL");
    EXPECT_EQ(readBack.ReadString("Signature", "Information", ""), "https://example.org/certificat");
    // Only the shape of the date is checked, since its value depends on when the test runs.
    EXPECT_TRUE(
        std::regex_search(information, std::regex("\r\nDate=\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n")));
    // A search backwards from position 0 can match only at position 0, so this tests that the text
    // starts with the section.
    EXPECT_EQ(information.rfind("[Editeur]", 0), 0u);

    std::smatch data;
    // An assertion that stops the test, because the captured group is read next. The line ends on
    // both sides make the pattern cover the whole value, which uses the URL-safe base64 alphabet.
    ASSERT_TRUE(std::regex_search(information, data, std::regex("\r\nData=([A-Za-z0-9_=-]+)\r\n")));
    // The signature is checked here directly against the content of the data file, without going
    // through the package code. It does not cover the description.
    EXPECT_TRUE(TOpenSSL::CheckSignature(content_, SignerCertificate().Set.Certificat, data[1].str()));
}

TEST_F(SignedPackageTest, CertificateReferenceIsASetting)
{
    TOpenSSLSettings settings;
    settings.ReferenceCertificatSignature = "AutreReference";
    SetOpenSSLSettings(settings);
    // The returned path is ignored: only the question put to the key store matters here.
    SignedDataPackage();
    EXPECT_THAT(keys_.asked, ElementsAre("AutreReference"));
}

TEST_F(SignedPackageTest, ExtractGivesTheSignedFileBack)
{
    const auto file = TSignedPackage::ExtractSignedFile(SignedDataPackage(),
                                                        SignerCertificate().Set.Certificat, target_.path());
    EXPECT_EQ(file, target_.path() / "data.bin");
    EXPECT_EQ(TempFolder::Read(file), content_);
    // One entry means that the description was not left beside the extracted file. The empty
    // braces stand for the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target_.path()), {}), 1);
}

// The description is read by the format's rules: a byte-order mark, case and blanks do not matter.
TEST_F(SignedPackageTest, DescriptionReadByTheFormatRules)
{
    const auto package =
        Rewritten(SignedDataPackage(), [](TZipWriter& writer, const std::string& name, std::string& bytes) {
            // The signature covers the data file only, so the description can be reworded without
            // making it invalid.
            if (name == "Information.ini") {
                bytes.replace(bytes.find("[Signature]"), 11, "[signature]");
                // The seven characters replaced include the preceding line end, which ties the
                // match to a key at the start of a line.
                bytes.replace(bytes.find("\r\nData="), 7, "\r\n  data = ");
                // The mark goes on after the conversion; put on before, its three bytes would be
                // converted as three separate characters.
                bytes = "\xEF\xBB\xBF" + Windows1252ToUtf8(bytes);
            }
            writer.AddBuffer(bytes, name);
        });
    const auto file =
        TSignedPackage::ExtractSignedFile(package, SignerCertificate().Set.Certificat, target_.path());
    EXPECT_EQ(TempFolder::Read(file), content_);
}

// Every package that is not exactly the signer's: refused, and the folder keeps what it held.
TEST_F(SignedPackageTest, PackagesNotSignedAsTheyClaimAreRefused)
{
    // Signed once; each case below alters its own copy of it.
    const auto package = SignedDataPackage();
    using Change = std::function<void(TZipWriter&, const std::string&, std::string&)>;
    const auto keep = [](TZipWriter& writer, const std::string& name, std::string& bytes) {
        writer.AddBuffer(bytes, name);
    };
    // BadSignature is expected when both members are there but the signature does not hold, and
    // Package when the set of members or their names are wrong. The text in what serves only to
    // name the case in a failure.
    const struct {
        const char* what;
        Change change;
        const std::string* certificate;
        EOpenSSLException::Code code;
    } cases[] = {
        {"changed member",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             if (name == "data.bin") {
                 // Position 100 lies inside the run of 'a', so the byte really changes while the
                 // length stays the same.
                 bytes[100] = 'b';
             }
             keep(writer, name, bytes);
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::BadSignature},
        {"changed signature",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             if (name == "Information.ini") {
                 // "Data=" takes five characters, so adding 10 reaches the sixth character of the
                 // signature. Choosing between A and B guarantees a different character that still
                 // belongs to the alphabet.
                 const auto at = bytes.find("Data=") + 10;
                 bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
             }
             keep(writer, name, bytes);
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::BadSignature},
        {"no signature",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             // The description is present under its right name but has no Data key, which counts
             // as a bad signature and not as a malformed package.
             writer.AddBuffer(name == "Information.ini" ? std::string("[Signature]\r\n[END]\r\n") : bytes,
                              name);
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::BadSignature},
        {"foreign certificate", keep, &ForeignCertificate().Set.Certificat,
         EOpenSSLException::Code::BadSignature},
        {"extra member",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             keep(writer, name, bytes);
             if (name == "data.bin") {
                 writer.AddBuffer("autre", "autre.bin");
             }
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::Package},
        {"no information",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             if (name != "Information.ini") {
                 keep(writer, name, bytes);
             }
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::Package},
        {"member outside the folder",
         [&](TZipWriter& writer, const std::string& name, std::string& bytes) {
             // Joined to the target folder, this name would land in its parent, which is where the
             // last check of the loop looks.
             writer.AddBuffer(bytes, name == "data.bin" ? "../data.bin" : name);
         },
         &SignerCertificate().Set.Certificat, EOpenSSLException::Code::Package},
    };
    // The file already in place has the name of the signed one, so an extraction that wrote before
    // it verified would be seen overwriting it.
    target_.Write("data.bin", "version en place");
    for (const auto& c : cases) {
        const auto changed = Rewritten(package, c.change);
        try {
            TSignedPackage::ExtractSignedFile(changed, *c.certificate, target_.path());
            // Reached only if extraction did not throw. The failure is recorded and the loop goes
            // on to the next case.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EOpenSSLException& error) {
            EXPECT_EQ(error.code(), static_cast<int>(c.code)) << c.what << ": " << error.what();
        }
        // The count also catches a partial or temporary file left behind by a refused extraction.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target_.path()), {}), 1) << c.what;
        EXPECT_EQ(TempFolder::Read(target_.path() / "data.bin"), "version en place") << c.what;
        EXPECT_FALSE(std::filesystem::exists(target_.path().parent_path() / "data.bin")) << c.what;
    }
}

// A damaged or foreign file is no package either; the zip layer's error passes to the caller.
TEST_F(SignedPackageTest, DamagedPackagesAreRefused)
{
    const auto package = SignedDataPackage();
    std::string damaged = TempFolder::Read(package);
    const auto member = damaged.find("data.bin") + 200;
    // Flipping all eight bits changes the byte whatever it held, which writing a fixed value could
    // not promise.
    damaged[member] = static_cast<char>(damaged[member] ^ 0xFF);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"flipped byte", damaged},
        {"not a zip", "[Signature]\r\nData=abc\r\n"},
        {"empty", ""},
        {"oversized description",
         TempFolder::Read(
             Rewritten(package, [](TZipWriter& writer, const std::string& name, const std::string& bytes) {
                 // The leading spaces keep the text of the description intact and make it over
                 // 100000 bytes long, so its size is what gets it refused.
                 writer.AddBuffer(name == "Information.ini" ? std::string(100000, ' ') + bytes : bytes, name);
             }))}};
    for (const auto& c : cases) {
        const auto damagedPackage = output_.Write("paquet_abime.zip", c.bytes);
        // The base class Error is expected because the exception may come from the zip layer as
        // well as from the signature code.
        EXPECT_THROW(TSignedPackage::ExtractSignedFile(damagedPackage, SignerCertificate().Set.Certificat,
                                                       target_.path()),
                     Error)
            << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(target_.path())) << c.what;
    }
}

TEST_F(SignedPackageTest, SignDirZipsTheFolderIntoArchiveZipAndSignsIt)
{
    source_.Write("paquet/programme", "binaire");
    source_.Write("paquet/lib/module.so", "module");
    const auto package = output_.path() / "mise_a_jour.zip";
    // The trailing slash leaves the path without a last name, and the folder must still be
    // recognised.
    TSignedPackage::Ardela_SignDir(source_.path() / "paquet/", package, keys_);

    // The inner archive is written beside the folder, not inside it, so it cannot take itself in.
    // Its entry names are relative to the folder.
    const auto archive = source_.path() / "archive.zip";
    EXPECT_THAT(TZipReader(archive).EntryNames(), UnorderedElementsAre("programme", "lib/module.so"));
    EXPECT_TRUE(std::filesystem::exists(source_.path() / "Information.ini"));
    EXPECT_THAT(TZipReader(package).EntryNames(), UnorderedElementsAre("archive.zip", "Information.ini"));

    const auto extracted =
        TSignedPackage::ExtractSignedFile(package, SignerCertificate().Set.Certificat, target_.path());
    // Extraction gives back the inner archive as one file; unpacking that archive is left to the
    // caller.
    EXPECT_EQ(TZipReader(extracted).Read("lib/module.so"), "module");
}

TEST_F(SignedPackageTest, NothingToSignIsAnError)
{
    std::filesystem::create_directories(source_.path() / "vide");
    EXPECT_THROW(TSignedPackage::Ardela_SignDir(source_.path() / "vide", output_.path() / "p.zip", keys_),
                 EOpenSSLException);
    EXPECT_THROW(
        TSignedPackage::Ardela_SignFic(source_.path() / "absent.bin", output_.path() / "p.zip", keys_),
        EOpenSSLException);
    // A data file of this name would collide with the description, which is written beside it and
    // packaged under the same name.
    const auto information = source_.Write("Information.ini", "x");
    EXPECT_THROW(TSignedPackage::Ardela_SignFic(information, output_.path() / "p.zip", keys_),
                 EOpenSSLException);
}

} // namespace
} // namespace ardela::foundation
