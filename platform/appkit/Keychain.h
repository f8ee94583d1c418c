#pragma once
// The device keychain: generic-password items kept by (service, account) with their data, accessibility
// and access group, in a store that lives outside the application's sandbox, so it survives a reinstall
// of the application. Part of the facts library.
//
// The store is one file, "items", in the keychain folder (SetKeychainFolder, else $TORVO_KEYCHAIN_DIR,
// else "torvo-keychain" in $XDG_DATA_HOME or ~/.local/share). The folder is made with mode 0700 and the
// file written with mode 0600 through a temporary file that is forced to disk and renamed over it. A store
// file that cannot be read as a whole reads as no items and logs an error. Every call is serialised by one
// process-wide lock.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ak
{
// The statuses of the keychain calls.
constexpr int32_t kKeychainSuccess = 0;
constexpr int32_t kKeychainItemNotFound = -25300;
constexpr int32_t kKeychainDuplicateItem = -25299;
constexpr int32_t kKeychainIOError = -36;

// The accessibility every item has unless it is given one.
extern const char* const kKeychainAccessibleWhenUnlocked;
// The team part of every access group this application may use.
extern const char* const kKeychainTeamIdentifier;

struct KeychainItem
{
    std::string service;
    std::string account;
    std::string accessGroup; // filled in by Add when empty: team identifier "." bundle identifier
    std::string accessibility = kKeychainAccessibleWhenUnlocked;
    std::string data;
};

// The item of (service, account); kKeychainItemNotFound when there is none.
int32_t KeychainCopyMatching(const std::string& service, const std::string& account, KeychainItem* out);
// kKeychainDuplicateItem when (service, account) has an item already.
int32_t KeychainAdd(const KeychainItem& item, KeychainItem* added = nullptr);
// Replaces the data and the accessibility of the item.
int32_t KeychainUpdate(const std::string& service, const std::string& account, const std::string& data,
                       const std::string& accessibility);
int32_t KeychainDelete(const std::string& service, const std::string& account);

void SetKeychainFolder(const std::string& folder); // empty: back to the default rule
std::string KeychainFolder();
// Where errors of the store go ("[ERROR] Keychain: ..." on stderr until one is set).
void SetKeychainErrorHandler(std::function<void(const std::string& message)> handler);

// Test hooks. The next write (add, update or delete) fails with kKeychainIOError and changes nothing.
void FailNextKeychainWrite();
// A reinstall of the application: removes everything in the application's sandbox folders (the
// application root, or the documents, library, caches and preferences folders without one); the
// keychain stays.
void SimulateReinstall();

namespace keychain
{
// The store file's text form, exposed for the fuzz target and the tests. Parse answers false (and no
// items) for text that is not a whole store.
std::string FormatStore(const std::vector<KeychainItem>& items);
bool ParseStore(const std::string& text, std::vector<KeychainItem>& items);
} // namespace keychain
} // namespace ak
