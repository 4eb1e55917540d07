#pragma once
// The front end of a BSDF generation: the checks and the generator's inputs on the calling
// thread, then the band runs and the result assembly on a worker thread while the calling
// thread keeps its windows alive and shows the progress in the shared progress window, whose
// Cancel ends the running band's processes. Without a display (batch) the same runs without a
// window.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "shading/generation/LvxScat.h"

struct ShadeBoundaryModel;

class LvxScatWithProgressBar {
 public:
  LvxScatWithProgressBar();
  ~LvxScatWithProgressBar();
  LvxScatWithProgressBar(const LvxScatWithProgressBar&) = delete;
  LvxScatWithProgressBar& operator=(const LvxScatWithProgressBar&) = delete;

  // True when the output file is current: generated now, or kept by the policy's answer. False
  // when the user declined, cancelled, the generator cannot be found, the inputs cannot be
  // written or a band failed; a former output file is then left as it was. model may be null
  // for a KALDE model input (the file is read then).
  bool createBSDF(const std::string& input, const std::string& output, float permeabilityFactor,
                  const ShadeBoundaryModel* model, const LvxScatChecksumPolicy& policy, int rayCount);

  // What the progress window's Cancel does.
  void cancel();

  // Told the process ID of every band run as it starts (on the worker thread).
  void setBandStartedHook(std::function<void(int pid)> hook) { m_bandStarted = std::move(hook); }

 private:
  std::atomic<bool> m_cancelled{false};
  std::unique_ptr<LvxScat> m_lvxScat;
  std::function<void(int)> m_bandStarted;
};
