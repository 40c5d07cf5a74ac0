// The language model of word completion: read once from a Debian language
// package into the device root ("wordmodel.sqlite3", platform/word_store.h),
// then only looked up. The package's file is never copied into the tree: a
// machine without it completes from the user's own words alone.
#pragma once
#include <string>

// A language's model and the package that brings it.
struct LanguageModel {
    const char* language;  // the locale's language code ("en")
    const char* package;   // the Debian package to install
    const char* file;      // the n-gram file it installs, read by libsphinxbase
};

// The model for the locale's language ($LC_ALL, $LC_MESSAGES, $LANG) where one
// is installed, else English. $TAPORA_WORD_MODEL, when set, names another
// n-gram file (ARPA text or Sphinx binary) for English.
LanguageModel ChosenLanguageModel();

enum class ModelState {
    Ready,     // look-ups read the model
    Building,  // being built in the background: completion from the learnt words until it is in place
    Missing,   // no package: completion from the learnt words only
    Failed,    // the package's file or the device root could not be used
};

// Makes the model ready for look-ups, once per device root and process: opens
// the stored one when it was built from the package's file as it is now, else
// builds it afresh (a damaged, truncated or older one is refused and rebuilt)
// in a child process. With `wait` the build is waited for; without (the
// keyboard, whose typing never waits), it runs in the background and a later
// call takes it once it is done. A missing package or a failure is said once,
// in one line on standard error.
ModelState PrepareWordModel(bool wait = true);

// Forgets what PrepareWordModel found, so that its next call looks again.
void ForgetWordModelState();

// Builds the stored model from `file` and waits for it (what PrepareWordModel
// does when it must); false, with the old model left as it was, when it cannot.
[[nodiscard]] bool BuildWordModel(const std::string& file, std::string& problem);
