/*
 * Tests how running instances of the program find each other through small record files in a
 * folder private to the user. Each list object writes a record for its own instance, reads those
 * of the others and drops the ones whose process has ended, judged by process number and start
 * time together. Instances also exchange short framed messages, and a socket peer is accepted only
 * if it runs as the same user. The helpers at the top make several instances out of one process,
 * produce a dead process number and inspect the folder.
 */
#include "foundation/platform/application_list.h"

#include "testing/foundation/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ardela::foundation {
namespace {

namespace fs = std::filesystem;

// Gives one process several identities: only the handle changes, while the real process number and
// start time stay, so the records still count as those of a live process.
InstanceIdentity Instance(std::int64_t handle)
{
    InstanceIdentity identity = CurrentInstanceIdentity();
    identity.Handle = handle;
    return identity;
}

// The number of a process that has ended.
int PidTermine()
{
    // Waiting for the child reaps it. Without that it would remain a zombie and its number would
    // still be in use.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    return static_cast<int>(pid);
}

mode_t Mode(const fs::path& chemin)
{
    // lstat reports on a link itself instead of its target, and the mask keeps the permission bits
    // without the file type.
    struct stat info {};
    ::lstat(chemin.c_str(), &info);
    return info.st_mode & 0777;
}

std::vector<std::string> Fichiers(const fs::path& dossier)
{
    std::vector<std::string> noms;
    for (const auto& entree : fs::directory_iterator(dossier)) {
        noms.push_back(entree.path().filename().string());
    }
    // Directory iteration has no defined order, and the callers compare names by index.
    std::sort(noms.begin(), noms.end());
    return noms;
}

TEST(ApplicationList, TwoInstancesSeeEachOtherAndTheirBases)
{
    testing::TempFolder temp;
    const std::string dossier = temp.str() + "/ARDELA_9_APP_LIST";
    TArDeLaAppList premiere(dossier, Instance(1001));
    EXPECT_EQ(premiere.Count(), 1);
    EXPECT_EQ(Mode(dossier), 0700u);
    {
        TArDeLaAppList seconde(dossier, Instance(1002));
        EXPECT_EQ(seconde.Count(), 2);
        // The first list was built when it was alone, so it has to notice the newcomer by itself.
        EXPECT_EQ(premiere.Count(), 2);
        EXPECT_EQ(premiere.GetArDeLaItems(0).Handle, 1001);
        EXPECT_EQ(premiere.GetArDeLaItems(1).Caption, "<Pas de base>");

        seconde.OpenBase("Amis du jardin", "amis.db3", "S-42");
        // No Reload comes before this Find, yet the new caption is expected right after it. The
        // later checks go straight to an item by index and call Reload first.
        ASSERT_EQ(premiere.Find(1002), 1);
        EXPECT_EQ(premiere.GetArDeLaItems(1).Caption, "Amis du jardin");
        EXPECT_EQ(premiere.GetArDeLaItems(1).DbName, "amis.db3");
        EXPECT_EQ(premiere.GetArDeLaItems(1).Session, "S-42");
        seconde.SetCurrentMainForm(77);
        premiere.Reload();
        EXPECT_EQ(premiere.GetArDeLaItems(1).HandleMainForm, 77);

        seconde.CloseBase();
        premiere.Reload();
        EXPECT_EQ(premiere.GetArDeLaItems(1).Caption, "<Pas de base>");
        EXPECT_EQ(premiere.GetArDeLaItems(1).DbName, "");

        // One record per instance, of this user only; a rewrite leaves no older generation.
        const std::vector<std::string> fichiers = Fichiers(dossier);
        ASSERT_EQ(fichiers.size(), 2u);
        // rfind limited to position 0 is a "starts with" test. The digits after File are left open
        // because they may change when a record is rewritten.
        EXPECT_EQ(fichiers[0].rfind("1001File", 0), 0u);
        EXPECT_EQ(fichiers[1].rfind("1002File", 0), 0u);
        EXPECT_EQ(Mode(fs::path(dossier) / fichiers[1]), 0600u);
    }
    // An instance that ends leaves the list.
    EXPECT_EQ(premiere.Count(), 1);
    // The record file has to go too, not just the entry in memory.
    EXPECT_EQ(Fichiers(dossier).size(), 1u);
}

TEST(ApplicationList, RecordsOfEndedOrForeignProcessesAreIgnored)
{
    testing::TempFolder temp;
    const std::string dossier = temp.str() + "/liste";
    PrepareDossierInstances(dossier);
    // Handle, process number and start time are what decide a record's fate, so the cases below
    // vary only these and keep the rest valid.
    const auto record = [](std::int64_t handle, int pid, std::uint64_t startTime) {
        TArDeLaAppItem item;
        item.Handle = handle;
        item.Pid = pid;
        item.StartTime = startTime;
        item.Caption = "Ancienne";
        return item.ToRecord();
    };
    const InstanceIdentity moi = CurrentInstanceIdentity();
    struct Stale {
        const char* name;
        const char* fichier;
        std::string texte;
        bool retire; // an ended process's record is removed; what is no record is left alone
    };
    // The first three name no living process: one has ended, one has the right number but a start
    // time off by one, and one number lies above the Linux limit of 4194304. The others are left
    // in place: cut-off JSON, a file named 2005 holding handle 2006, a foreign class, and a name
    // with two digits after File where the valid ones have four.
    const Stale cases[] = {
        {"ended process", "2001File0001", record(2001, PidTermine(), 5), true},
        {"number reused by another process", "2002File0001", record(2002, moi.Pid, moi.StartTime + 1), true},
        {"no such process", "2003File0001", record(2003, 0x7FFFFFF0, 1), true},
        {"damaged record", "2004File0001", "{\"Format\":\"ArDeLaInstance\",", false},
        {"record of another key", "2005File0001", record(2006, moi.Pid, moi.StartTime), false},
        {"other item class", "2007File0001",
         "{\"Format\":\"ArDeLaInstance\",\"Version\":1,\"Class\":\"TApplicationItem\",\"Handle\":2007,"
         "\"HandleMainForm\":0,\"Caption\":\"x\",\"Pid\":1,\"StartTime\":0}",
         false},
        {"not a record name", "2008File01", record(2008, moi.Pid, moi.StartTime), false},
    };
    for (const Stale& c : cases) {
        // The temporary stream closes at the end of the statement, so every file is complete on
        // disk before the list is built.
        std::ofstream(fs::path(dossier) / c.fichier) << c.texte;
    }
    // A link is never followed, even to a good record.
    const fs::path cible = temp.Write("cible", record(2009, moi.Pid, moi.StartTime));
    // The target describes a live process and its handle matches the link's name, so being a link
    // is the only reason to ignore it.
    fs::create_symlink(cible, fs::path(dossier) / "2009File0001");

    TArDeLaAppList liste(dossier, Instance(1001));
    EXPECT_EQ(liste.Count(), 1);
    EXPECT_EQ(liste.GetArDeLaItems(0).Handle, 1001);
    for (const Stale& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs::exists(fs::path(dossier) / c.fichier), !c.retire);
    }
}

TEST(ApplicationList, TheFolderBelongsToTheUserAlone)
{
    testing::TempFolder temp;
    const fs::path ouvert = fs::path(temp.str()) / "ouvert";
    fs::create_directory(ouvert);
    // A folder that already exists and is open to everyone is tightened to 0700, not refused.
    fs::permissions(ouvert, fs::perms::all);
    PrepareDossierInstances(ouvert.string());
    EXPECT_EQ(Mode(ouvert), 0700u);

    const fs::path lien = fs::path(temp.str()) / "lien";
    fs::create_directory_symlink(ouvert, lien);
    // The link leads to a folder that was accepted just above, so the refusal concerns the link
    // itself.
    EXPECT_THROW(PrepareDossierInstances(lien.string()), EApplicationList);
    EXPECT_THROW(PrepareDossierInstances(temp.Write("fichier", "x").string()), EApplicationList);
    // One missing level is created, as the earlier tests show, but a missing parent is an error.
    EXPECT_THROW(TArDeLaAppList(temp.str() + "/absent/liste", Instance(1)), EApplicationList);
    EXPECT_THROW(TApplicationList("", temp.str() + "/vide", Instance(1)), EApplicationList);
}

TEST(ApplicationList, ProcessesAreAliveByNumberAndStartTime)
{
    const InstanceIdentity moi = CurrentInstanceIdentity();
    EXPECT_EQ(moi.Handle, ::getpid());
    EXPECT_GT(moi.StartTime, 0u);
    EXPECT_TRUE(ProcessAlive(moi.Pid, moi.StartTime));
    // One unit of difference in the start time is enough to make it another process. This is how a
    // reused number is told from the original.
    EXPECT_FALSE(ProcessAlive(moi.Pid, moi.StartTime + 1));
    EXPECT_FALSE(ProcessAlive(PidTermine(), 0));
    // To kill(), 0 and -1 mean groups of processes and not a single one, so neither may pass as
    // alive.
    EXPECT_FALSE(ProcessAlive(0, 0));
    EXPECT_FALSE(ProcessAlive(-1, 0));
}

TEST(ApplicationList, MessagesAreFramedAndCheckedOnArrival)
{
    // A frame is a command word, a space, a length and a newline, then the value. Because the
    // length is announced, the value may itself contain a newline, as the first one does.
    const std::string suite = EncodeInstanceMessage({InstanceCommand::ArgumentF, "fichier\nà ouvrir"}) +
                              EncodeInstanceMessage({InstanceCommand::Change, ""}) +
                              EncodeInstanceMessage({InstanceCommand::Show, ""});
    std::string_view reste = suite;
    std::vector<InstanceMessage> lus;
    std::size_t lu = 0;
    // lu receives the size of the frame just read, which must be removed before the next call. The
    // loop ends because an empty rest holds no message.
    while (const auto message = DecodeInstanceMessage(reste, lu)) {
        lus.push_back(*message);
        reste.remove_prefix(lu);
    }
    ASSERT_EQ(lus.size(), 3u);
    EXPECT_EQ(lus[0].Command, InstanceCommand::ArgumentF);
    EXPECT_EQ(lus[0].Value, "fichier\nà ouvrir");
    EXPECT_EQ(lus[1].Command, InstanceCommand::Change);
    EXPECT_EQ(lus[2].Command, InstanceCommand::Show);
    EXPECT_TRUE(reste.empty());

    // Incomplete: wait for the rest.
    for (const char* partiel : {"F 5\nabc", "CHANGE", "F 5"}) {
        SCOPED_TRACE(partiel);
        EXPECT_FALSE(DecodeInstanceMessage(partiel, lu).has_value());
    }
    // These can't become valid with more data, so they throw instead of waiting: an unknown
    // command, a missing, negative, overflowing, excessive or malformed length, and a long run
    // with no newline, which would otherwise be buffered without end.
    for (const char* faux : {"EXEC 0\n", "F\n", "F -1\n", "F 99999999999999999999\n", "F 70000\n", "F 1x\n",
                             "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}) {
        SCOPED_TRACE(faux);
        EXPECT_THROW(DecodeInstanceMessage(faux, lu), EApplicationList);
    }
}

TEST(ApplicationList, OnlyThisUsersPeersAreTrusted)
{
    int paire[2] = {-1, -1};
    // Both ends of the pair are created by this process, so the peer is necessarily the same user.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, paire), 0);
    EXPECT_TRUE(PeerIsSameUser(paire[0]));
    ::close(paire[0]);
    ::close(paire[1]);
    EXPECT_FALSE(PeerIsSameUser(-1));

    if (::geteuid() != 0) {
        GTEST_SKIP() << "another user's peer needs root to be made";
    }
    // The peer's credentials are those of the process when it connected: a child that became
    // another user first.
    testing::TempFolder temp;
    // The child gives up root before it connects, so it needs access to the folder, and write
    // permission on the socket file as well.
    fs::permissions(temp.path(), fs::perms::all);
    const std::string chemin = temp.str() + "/s";
    const int serveur = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un adresse{};
    adresse.sun_family = AF_UNIX;
    std::snprintf(adresse.sun_path, sizeof(adresse.sun_path), "%s", chemin.c_str());
    ASSERT_EQ(::bind(serveur, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)), 0);
    ::chmod(chemin.c_str(), 0777);
    // Listening starts before the fork, so the child can't connect too early; its connection waits
    // in the queue until accept.
    ASSERT_EQ(::listen(serveur, 1), 0);
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::setuid(65534) != 0 ||
            ::connect(client, reinterpret_cast<sockaddr*>(&adresse), sizeof(adresse)) != 0) {
            ::_exit(1);
        }
        // The read blocks until the parent closes the connection, which keeps the peer alive while
        // it is being checked.
        char octet = 0;
        [[maybe_unused]] const ssize_t n = ::read(client, &octet, 1);
        ::_exit(0);
    }
    const int connexion = ::accept(serveur, nullptr, nullptr);
    ASSERT_GE(connexion, 0);
    EXPECT_FALSE(PeerIsSameUser(connexion));
    ::close(connexion);
    ::close(serveur);
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    // Status 0 proves that the change of user and the connection both succeeded, so the refusal
    // above was about the user.
    EXPECT_EQ(WEXITSTATUS(statut), 0);
}

} // namespace
} // namespace ardela::foundation
