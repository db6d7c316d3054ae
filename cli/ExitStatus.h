#pragma once
// How quillmere-cli ends: its exit status, and what it prints for each way a run can end
// other than done. Every error the program catches becomes its status here.

#include <CLI/CLI.hpp>

#include <exception>
#include <string>

#include "engine/RunSummary.h"

inline constexpr int kExitDone = 0;
inline constexpr int kExitRunFailed = 1;  // files finished before the failure stay
inline constexpr int kExitUsage = 2;      // nothing was converted: the command line or a folder
inline constexpr int kExitCancelled = 130;  // as a shell reports a program ended by SIGINT

// A mistake on the command line: its message and the usage text on standard error, and
// kExitUsage. --help and --version (CLI::Success) print their text and give kExitDone.
int CommandLineExit(const CLI::App& app, const CLI::Error& error);

// A source or destination folder that the run cannot use: `why` on standard error, and
// kExitUsage, since nothing was converted.
int FolderRefusedExit(const std::string& why);

// A run ended by `error`: prints its message, with where it happened when the error says
// it and `doing` otherwise, records it in `summary` as the run's failure, and gives
// kExitRunFailed.
int RunFailedExit(const std::exception& error, const std::string& doing, quillmere::RunSummary& summary);

// A run that came to its end: kExitCancelled, with how many files were converted, when it
// was stopped; kExitRunFailed when it refused files (RunSummary::refused); kExitDone
// otherwise.
int RunEndedExit(const quillmere::RunSummary& summary);

// A report that could not be written in full: says so, and the run counts as failed
// unless `exitCode` already says it did not end well.
int ReportFailedExit(int exitCode, const std::string& reportPath);
