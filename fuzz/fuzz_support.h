// What the fuzz targets share: a device root of their own, files made from the
// input, and a stop that libFuzzer keeps as a crash when a check fails.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A fresh temporary folder for this process, made at the first call, with a
// device root (TAPORA_DEVICE) and a documents folder (TAPORA_DOCUMENTS) inside;
// removed when the process exits. Returns the folder for the target's files.
const std::string& FuzzFolder();

// The device root of FuzzFolder().
std::string FuzzDeviceRoot();

// Files are removed before they are written again: a file emptied and written
// anew is flushed to the disk when it is closed, which would make every run wait.
void WriteFuzzFile(const std::string& path, const std::string& bytes);
void RemoveFuzzFile(const std::string& path);
std::string ReadFuzzFile(const std::string& path);

// Stops the process with `what` on standard error when `holds` is false.
void Require(bool holds, const char* what);

// The input as UTF-16 units: each byte is a unit, except that 0xFF and the two
// bytes after it (low byte first) give any unit, surrogates included.
std::u16string FuzzUnits(const uint8_t* data, size_t size);

// True when the ANSI code page gives `unit` back as itself.
bool CodePageKeeps(char16_t unit);
