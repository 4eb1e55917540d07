/*
 * Counts the living scopes across all threads, so nested or overlapping ones can end in any order.
 */
#include "base/CalcOutputFiles.h"

#include <atomic>

namespace {
std::atomic<int> gWithheld{0};
}  // namespace

CCalcOutputFilesWithheld::CCalcOutputFilesWithheld() { ++gWithheld; }
CCalcOutputFilesWithheld::~CCalcOutputFilesWithheld() { --gWithheld; }

bool CalcOutputFilesWithheld() { return gWithheld.load() > 0; }
