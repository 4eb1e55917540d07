#pragma once
// The KALDE runs of a cellular shade: the template model in the debug folder ("template.kldx"),
// KALDE started on it through the process runner, its log and results read back, and the
// thermal solver's results of the shade written into the model between iterations.
//
// KALDE is found by absolute path (the setting KaldePath, else the program "kalde" beside this
// program); it takes its password (the setting KaldePassword, which has no default and which
// Preferences sets on its Thermal Calcs page) from a file readable by the user only, never from
// its command line. A run that does not end within the
// setting KaldeTimeoutSeconds (600 by default) is stopped and fails.
#include <cstdint>
#include <string>
#include <vector>

#include "glzsys/CellularShadeServices.h"

namespace fenrik::shading {

// Files of the runs.
std::string KaldeTemplatePath();              // the debug folder and "template.kldx"
std::string KaldeLogPath(const std::string& templatePath);  // template.log
// Whether a file of this name in the debug folder is one the runs write or KALDE writes and the
// runs read back: the model, its log and results, the version output and the password file.
bool IsKaldeRunFileName(const std::string& fileName);

// Settings of the runs.
float getConvergenceTolerance();
int KaldeTimeoutSeconds();

// The argument vector of a run (argv[1..]): the password file, the log and the model.
std::vector<std::string> KaldeArguments(const std::string& passwordFile, const std::string& logPath,
                                        const std::string& templatePath);

// What the log of a run says: its status line (after the line naming the model) and error
// count. found is false when no line names the model or no status follows it.
struct KaldeLogStatus {
  bool found = false;
  std::string status;
  int errors = -1;
  bool Succeeded() const;
};
KaldeLogStatus ReadKaldeLog(const std::string& logText);

// What a run without a password says: where the password is entered, and the settings file
// (its path, when there is one) that keeps it.
std::string KaldePasswordMissingMessage(const std::string& settingsFile);

// Runs KALDE on the template: 0 when it ran, ended with exit code 0 and its log reports
// "Calculation complete." with no errors; -1 after a message otherwise. calcCase 0 is the
// U-factor case; iteration -1 is the first run after the template was written.
int callKALDE(int calcCase, int iteration);

// The results of the last run in a model file: the cell's system resistance 1/U of its
// "Projected Y" U-factor, and the outdoor and indoor film resistances 1/H scaled by the
// projected over the total length; the cavities' heat-flow direction (0 right, 1 left, 2 up,
// 3 down, -1 other). 0, or -1 when the file is missing or a value is missing or not positive.
int ReadKaldeTemplateResults(const std::string& path, float* rSystem, float* rOutside, float* rInside,
                             int* heatFlowDirection);
int getKaldeTemplateResults(float* rSystem, float* rOutside, float* rInside, int* heatFlowDirection);

// The thermal solver's results around the shade at 0-based position i of n layers: surface
// temperatures (K, two per layer), radiosities (the outdoor environment, two per layer, the
// indoor environment), the heat flux through the shade, the air temperatures outdoors and
// indoors (degrees C).
struct ShadeSolveResults {
  int i = 0, n = 0;
  std::vector<double> theta, radiosity;
  double q = 0.0;
  double tOut = 0.0, tIn = 0.0;
};
// The film temperatures and coefficients the template gets from the results (before the
// length scaling): 0, or -1 when a temperature difference across a film is 0.
struct ShadeFilms {
  double tOut = 0.0, hOut = 0.0, tIn = 0.0, hIn = 0.0;
};
int ShadeFilmsFromResults(const ShadeSolveResults& results, ShadeFilms& films);
// Writes the films into the model's "ShadeOutE" and "ShadeInE" conditions, H scaled by the
// projected over the total length of its last results: 0, or -1 (the file unchanged).
int WriteShadeFilms(const std::string& path, const ShadeFilms& films);
// The same from the engine's last solve of the glazing system.
int updateKLDXfileWResults(std::int32_t glzSysID, int calcCase);

// The maximum number of KALDE iterations of a glazing system (the setting
// CellularShadeConvergenceMaxIterations when it has a cellular layer, else 1), with the layer's
// 0-based position and ID (-1 when none).
int getNumberOfIterations(std::int32_t glzSysID, int* layerIndex, std::int32_t* shadeID);

// Keeps a converged conductivity in the shading layer's record.
void StoreShadeLayerValue(std::int32_t shadeID, float conductivity);

// The KALDE program: KaldePath when it names the program, else the one beside this program,
// else the one the user chooses (stored into KaldePath). Empty when none was found.
std::string LocateKalde();
// Whether the program reports version 7.1.2 or later (asked with -version).
bool CheckKaldeVersion(const std::string& program);

// Read the cellular layer's cell description, build the single-cell or the cell-in-cell model
// of it and write it as the template: the writer's result, or -1 when the layer, its
// description or its cell cannot be read (a cell that cannot be built is shown).
int buildSingleCellModel(std::int32_t shadeID);
int buildCellInCellModel(std::int32_t shadeID);
// Copies the model file of a shading layer of a KALDE model file over the template: 0, or -1
// (the layer missing, the copy or the database failing; each logged).
int createKaldeKLDXfile(std::int32_t shadeID);
// Writes the template of a cellular shading layer and runs KALDE on it once: 0 on success (also
// for a pleated shade, which needs no run), -1 on failure after a message.
int createKLDXfile(std::int32_t shadeID);

// Reads a KALDE model file into the cross-section the BSDF generator traces: 0, or the
// reader's code after its message.
int ReadCellularShadeModel(const std::string& path, CellularShadeModel& model);

// Registers the cellular-shade checks and the engine's KALDE iteration.
void RegisterCellularKaldeServices();

}  // namespace fenrik::shading
