#pragma once
// The exit codes of the test builds (Probe.cpp, PlainLoadProbe.cpp), shared
// with the driver.
namespace probe {

constexpr int kReported = 100; // the probe ran; findings are added to it
constexpr int kNotRun = 99;    // the probe could not take its look

// --refuse-window
constexpr int kReferenceKept = 1;
constexpr int kMainFormKept = 2;
constexpr int kFormListed = 4;

// --raise-abort
constexpr int kAbortShown = 1;
constexpr int kFailureNotShown = 2;

// --load-planted
constexpr int kLoaded = 1;

// --destroy-form-window
constexpr int kDeadWindowKept = 1;
constexpr int kButtonWindowLeft = 2;
constexpr wchar_t kPlantedDll[] = L"skirmish_planted.dll";

} // namespace probe
