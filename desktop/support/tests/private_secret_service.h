/*
 * Starts a dbus-daemon and then a gnome-keyring-daemon on it as child processes in a temporary
 * folder, waits until the login collection answers, and only then points DBUS_SESSION_BUS_ADDRESS
 * of the whole test process at the new bus. Locking, unlocking and state queries go over a
 * separate connection, bus_, as plain D-Bus calls. One password constant serves both the start of
 * the daemon and the later unlock. The fixture shares one instance among the tests of a suite.
 */
#pragma once
// A Secret Service of one test process: a session bus of its own with a gnome-keyring on it, so that
// a test may lock the login collection without touching the keyring that other tests share. The
// bus has no display, so an unlock prompt cannot be shown and fails at once, as a refused one does.
// Construct it before anything in the process talks to the Secret Service: libsecret binds to the
// session bus of its first use.
#include "temp_dir.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class PrivateSecretService {
 public:
  static constexpr const char* LOGIN_COLLECTION = "/org/freedesktop/secrets/collection/login";

  PrivateSecretService() {
    std::filesystem::create_directories(dir_.path() / "keyrings");
    // The XDG rules want the runtime directory open to its owner alone, hence the mode set below
    // whatever the umask gave.
    std::filesystem::create_directories(dir_.path() / "run");
    ::chmod((dir_.path() / "run").c_str(), 0700);
    // This is the daemons' entire environment, not an addition to the inherited one, so DISPLAY
    // and WAYLAND_DISPLAY are absent. PATH has to be passed on because spawn() searches the one in
    // this list.
    const std::vector<std::string> base = {
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + dir_.path().string(),
        "XDG_DATA_HOME=" + (dir_.path() / "keyrings").string(),
        "XDG_RUNTIME_DIR=" + (dir_.path() / "run").string(),
    };
    int out = -1;
    // The address is printed on descriptor 1, which is the pipe behind `out`. With --nofork the
    // pid stays that of the running daemon, so it can be signalled and waited for later.
    bus_pid_ = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, base, nullptr, &out);
    address_ = read_line(out);
    ::close(out);
    // An empty line means that the daemon closed its output before printing anything.
    if (address_.empty()) throw std::runtime_error("dbus-daemon gave no address");

    auto with_bus = base;
    with_bus.push_back("DBUS_SESSION_BUS_ADDRESS=" + address_);
    int in = -1;
    // With --unlock the daemon reads the login password from its standard input up to the end of
    // input, so closing `in` below is what lets it go on. The terminating null is left out of the
    // password.
    keyring_pid_ = spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                         with_bus, &in, nullptr);
    (void)!::write(in, PASSWORD, sizeof PASSWORD - 1);
    ::close(in);

    GError* error = nullptr;
    // The message bus flag makes GLib send the Hello call that a bus demands before other traffic.
    bus_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus_) throw std::runtime_error(std::string("private bus: ") + error->message);
    wait_until([this] { return login_collection_ready(); }, "the login collection");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }

  ~PrivateSecretService() {
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    // The keyring goes before the bus it is connected to. A pid of -1 must be skipped: kill would
    // take it as every process this user may signal.
    for (pid_t pid : {keyring_pid_, bus_pid_}) {
      if (pid <= 0) continue;
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }

  PrivateSecretService(const PrivateSecretService&) = delete;
  PrivateSecretService& operator=(const PrivateSecretService&) = delete;

  // org.freedesktop.Secret.Service.Lock of the login collection.
  void lock() {
    call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
         g_variant_new("(@ao)", g_variant_new_objv(&LOGIN_COLLECTION, 1)));
  }

  // Unlocks the login collection with its password, as logging in does, without a prompt.
  void unlock() {
    // A "plain" session carries secrets unencrypted, so no key exchange is needed before the
    // password is sent.
    GVariant* opened = call("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")));
    const char* session = nullptr;
    GVariant* output = nullptr;
    // The session path is borrowed from `opened`, which must therefore live until the unlock call
    // is made; `output` is a reference of its own and is released separately.
    g_variant_get(opened, "(v&o)", &output, &session);
    // A secret is the session, the cipher parameters (zero bytes here), the value and its content
    // type.
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, PASSWORD, sizeof PASSWORD - 1, 1), "text/plain");
    // This interface belongs to gnome-keyring and not to the Secret Service standard, whose own
    // Unlock may ask for a prompt.
    g_variant_unref(
        call("/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
             "UnlockWithMasterPassword", g_variant_new("(o@(oayays))", LOGIN_COLLECTION, secret)));
    g_variant_unref(output);
    g_variant_unref(opened);
  }

  // Asks the keyring on each call, so a lock or unlock made by other clients of the bus shows as
  // well.
  bool locked() {
    GVariant* reply = call(LOGIN_COLLECTION, "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool is_locked = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return is_locked;
  }

  const std::string& address() const { return address_; }

  // Ends the keyring daemon, as a provider that crashes or is stopped; the bus stays.
  void stop_keyring() {
    if (keyring_pid_ <= 0) return;
    ::kill(keyring_pid_, SIGTERM);
    ::waitpid(keyring_pid_, nullptr, 0);
    // Makes a second call and the destructor pass over a process that has already been reaped.
    keyring_pid_ = -1;
  }

 private:
  static constexpr char PASSWORD[] = "private-test";

  // A null `in` or `out` means no pipe: the child then reads from and writes to /dev/null.
  // Otherwise the caller receives the descriptor and must close it, and in either case must reap
  // the pid.
  static pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int* in,
                     int* out) {
    std::vector<char*> args;
    // The arrays point into the strings of argv and env, which outlive the call, and each must end
    // with a null pointer.
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    // Without DO_NOT_REAP_CHILD GLib would put an intermediate process between, and waitpid on the
    // pid would fail.
    int flags = G_SPAWN_SEARCH_PATH_FROM_ENVP | G_SPAWN_DO_NOT_REAP_CHILD;
    if (!out) flags |= G_SPAWN_STDOUT_TO_DEV_NULL;
    if (!g_spawn_async_with_pipes(nullptr, args.data(), envp.data(), static_cast<GSpawnFlags>(flags), nullptr,
                                  nullptr, &pid, in, out, nullptr, &error)) {
      throw std::runtime_error(argv[0] + ": " + error->message);
    }
    return pid;
  }

  // Reads byte by byte so that nothing after the newline is consumed. End of input or an error
  // also ends the line, and what came so far is returned.
  static std::string read_line(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  template <class Probe>
  static void wait_until(Probe probe, const char* what) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!probe()) {
      // Checked only after a failed probe, so the limit may be passed by the length of one probe,
      // up to 5 seconds for login_collection_ready().
      if (std::chrono::steady_clock::now() > end) throw std::runtime_error(std::string("timed out: ") + what);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  bool login_collection_ready() {
    // NO_AUTO_START keeps the bus from launching another provider while ours is still starting. An
    // error here just means not yet, and the caller asks again.
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                  "org.freedesktop.Secret.Service", "ReadAlias",
                                                  g_variant_new("(s)", "default"), G_VARIANT_TYPE("(o)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, nullptr);
    if (!reply) return false;
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    const bool ready = std::string(path) == LOGIN_COLLECTION;
    g_variant_unref(reply);
    return ready;
  }

  // Consumes `args` if it is a floating value, as g_variant_new returns. The caller owns the
  // reply; a D-Bus error or 10 seconds without an answer throws.
  GVariant* call(const char* path, const char* interface, const char* method, GVariant* args) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus_, "org.freedesktop.secrets", path, interface, method, args, nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (!reply) throw std::runtime_error(std::string(method) + ": " + error->message);
    return reply;
  }

  // Members are destroyed after the destructor's body, so the folder is removed once both daemons
  // have been reaped.
  TempDir dir_{"trovena-keyring"};
  pid_t bus_pid_ = -1;
  pid_t keyring_pid_ = -1;
  std::string address_;
  GDBusConnection* bus_ = nullptr;
};

// A suite of tests on one PrivateSecretService, made before its first test; each test ends with the
// login collection unlocked again.
class PrivateSecretServiceTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { keyring = new PrivateSecretService(); }
  static void TearDownTestSuite() {
    delete keyring;
    keyring = nullptr;
  }
  void TearDown() override {
    if (keyring->locked()) keyring->unlock();
  }

  // Static because gtest makes a new fixture object for each test while the daemons stay up for
  // the suite.
  static inline PrivateSecretService* keyring = nullptr;
};

}  // namespace test_support
