#pragma once
// The debug outputs of the shade-device calculations (written only while DebugMode is on): the
// call trace of each device kind in the debug folder, replaced on the first traced call of the
// process and appended to afterwards, and the dump of the four matrices of the last call into
// "calcMatrix.csv". Also the first line of a device's matrix export file.
#include <cstdint>
#include <cstdio>
#include <string>

class AngleBasis;
class DenseMatrix;

namespace fenrik::shading {

struct ShadeDeviceCall;

// A device's trace file in the debug folder, open for the life of the object.
class ShadeDeviceTrace {
 public:
  // Opens the file when DebugMode is on: "w" for the first trace of firstCall's owner in this
  // process, "a+" afterwards. A file that cannot be opened gives no trace.
  ShadeDeviceTrace(const char* fileName, bool& firstCall);
  ~ShadeDeviceTrace();
  ShadeDeviceTrace(const ShadeDeviceTrace&) = delete;
  ShadeDeviceTrace& operator=(const ShadeDeviceTrace&) = delete;

  bool IsOpen() const { return m_file != nullptr; }
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // "\nTheta=%f.0 Phis(%d):" per ring, with "%f.0 " per patch azimuth of the ring.
  void WriteRings(const AngleBasis& basis, const double* patchPhis);
  // The results block after the call.
  void WriteResults(const ShadeDeviceCall& call);

 private:
  std::FILE* m_file = nullptr;
};

// With DebugMode on: the four matrices into "calcMatrix.csv" in the debug folder, titled
// prefix + "Tf" (replacing the file), then "Tb", "Rf" and "Rb" appended.
void DumpDeviceMatrices(const char* prefix, const DenseMatrix& Tf, const DenseMatrix& Tb, const DenseMatrix& Rf,
                        const DenseMatrix& Rb);

// The first line of a device's matrix export: "<id> (<kind>)","<name>",1,<MatrixBasis>,"<comment> "
// (quotes inside the texts doubled). When the file cannot be created the user is asked to
// retry (Yes), go on without the line (No) or stop (Cancel). 0 written, 1 going on without
// it, -1 stopped.
int WriteDeviceMatrixCsvHeader(const std::string& path, std::int32_t id, const char* kind, const std::string& name,
                               const std::string& comment);

}  // namespace fenrik::shading
