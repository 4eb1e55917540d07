#pragma once
// The engine's numbered messages: the engine and the code around it set the parameters and
// call ShowCalcMessage with the message code, which formats the text and shows it through the
// program's message routine (logged and collected in batch runs).
#include <cstdint>
#include <string>

// The values a message may carry; set by the caller before ShowCalcMessage.
struct F4MessageParameters {
  std::string Text;            // a file name or a record name
  std::int32_t Integer = 0;    // a record ID, a layer number, a count
  float Value = 0.0f;          // a wavelength or value in a data file
  std::int32_t WindowID = 0;
  std::int32_t GlzSysID = 0;
};

// The parameters of the calculation model's messages (one set for the process).
F4MessageParameters& CalcMessageParameters();

// The text of message code with the given parameters, at most 255 characters;
// "Internal error: Unknown message code" for a code that has no text.
std::string GetCalcMessageText(int code, const F4MessageParameters& parameters);
// Shows the text of code with the calculation model's parameters.
void ShowCalcMessage(int code);
