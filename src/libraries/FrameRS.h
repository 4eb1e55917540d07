#pragma once
// The frame library (table frame), its edge correlations (FrameEdge) and the frame sections of
// a window (FrameList). A frame record is typed in or imported from a KALDE model file, whose
// path it keeps; it hands the whole-window calculation the engine's frame record, the edge
// U-factor of a window's frame section and the check that a modelled frame fits a glazing
// system, and it keeps the condensation-resistance results computed from the model's
// temperature profile. Dividers use the same class over table divider (DividerRS.h).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "database/F5DaoRecordset.h"
#include "kalde/TagList.h"

class CF5Set;
class CFrameKaldeResultsRS;
class IKaldeDocument;
struct F4FrameRecord;

// Source values.
inline constexpr std::int16_t kFrameSourceGeneric = 0;
inline constexpr std::int16_t kFrameSourceAshrae = 1;
inline constexpr std::int16_t kFrameSourceKalde = 2;
inline constexpr std::int16_t kFrameSourceFrame3 = 3;
inline constexpr std::int16_t kFrameSourceCanMet = 4;
inline constexpr std::int16_t kFrameSourceVrn = 5;

// Colour given to an imported frame: red 75, green 150, blue 150 (0x00BBGGRR).
inline constexpr std::int32_t kImportedFrameColor = 9868875;

class CFrameRS : public CF5DaoRecordset {
 public:
  explicit CFrameRS(fenrik::dao::DaoDatabase* db = nullptr);

  std::int32_t m_ID = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  float m_Uval = 0.0f;
  float m_U_edge = 0.0f;
  std::int16_t m_EdgeCorrelation = 0;
  float m_Pfd = 0.0f;
  float m_WettedLength = 0.0f;
  float m_Ucenter = 0.0f;
  float m_Igthick = 0.0f;
  float m_Abs = 0.0f;
  std::string m_Info;
  std::string m_Filename;
  std::string m_Comment;
  std::string m_Certification;
  std::vector<std::uint8_t> m_TemperatureProfile;
  std::int32_t m_Color = 0;
  std::int16_t m_Source = 0;
  std::int16_t m_Type = 0;

  // The temperature profile of the frame and edge tags, as last loaded from the model file.
  CTagList m_TagList;

  // ---- Record-set operations ---------------------------------------------------------------
  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool positiveIDsOnly) override;
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  std::uint32_t GetTypeNameID() override { return 107; }
  std::int32_t GetID() override { return m_ID; }
  void SetID(std::int32_t id) override;
  std::int32_t GetTimestamp() override { return m_Timestamp; }
  void SetTimestamp(std::int32_t time) override;
  std::string GetName() override { return m_Name; }

  // Opens the set on the records with these IDs; true when a row was found. An empty list
  // closes the set and finds nothing.
  virtual bool SelectIDs(const std::vector<std::int32_t>& ids);
  virtual bool SelectID(std::int32_t id);

  // ---- Condensation-resistance results -----------------------------------------------------
  // Writes the result row of this record (frameCR/edgeCR hold count values; null: nothing).
  virtual void StoreCRResults(int count, const float* frameCR, const float* edgeCR);
  virtual void DeleteCRResults();
  // One stored value (condition 0, 1, any other the third); computed first when the row is
  // missing.
  virtual float GetFrameCR(int condition);
  virtual float GetEdgeCR(int condition);
  // All stored values; 0, or -1 when an array is missing or no row can be made.
  virtual int GetCRValues(int count, float* frameCR, float* edgeCR);

  // ---- Fields ------------------------------------------------------------------------------
  std::int16_t GetSource() const { return m_Source; }
  void SetSource(std::int16_t source);
  std::int16_t GetType() const { return m_Type; }
  void SetType(std::int16_t type);

  // Full path of the model file: Filename as stored when it is absolute (a drive letter or a
  // root), otherwise resolved against the folder of the main database. Stored '\' separators
  // are read as separators.
  std::string GetKaldeFilePath();
  // Stores the path relative to the folder of the main database where possible (stamped).
  void SetKaldeFilePath(const std::string& path);

  // Loads the flux-tag list of the model file (which: 1 the U-factor simulation, 2 the
  // condensation simulation, -1 the second when present); with DebugMode on, writes the frame
  // and edge tags to profile.csv in the debug folder. True when the list loaded.
  bool LoadTemperatureProfile(int which);

  // Fills the engine's frame record from the current row.
  void FillF4FrameRecord(F4FrameRecord* out);

  // Edge U-factor of a window's frame section into m_U_edge (in memory only); 1 when something
  // is missing, else 0.
  char CalcEdgeUForWindow(int frameIndex, CF5Set* window);
  // 1 when the frame fits the glazing system (always for a frame not taken from a model), else
  // 0, with the reason shown when asked.
  char CheckGlazingSystemMatch(std::int32_t glzSysID, bool show, std::int32_t windowID);

  // ---- KALDE import ------------------------------------------------------------------------
  // Reads the record's model file into the record; 0 on success, -1 on failure (with its
  // message; the record is then unchanged). keep leaves Abs and Color as they are.
  int ImportKaldeFile(bool keep);
  // Wetted length of the model (its SHGC tag, else its frame tag), mm.
  float GetShgcTagLength(IKaldeDocument& doc);
  void SetTypeFromCrossSection(const std::string& crossSectionType);
  // Condensation-resistance fraction of one flux tag for the outside air temperature and a
  // dew-point temperature (degrees C).
  float CalcTagCR(const std::string& tag, float outsideT, float dewPointT);
  // Computes the CR values of the settings' condensation conditions and stores them.
  void CalcCR();

 protected:
  // The result set of this kind of record, on this record's database.
  virtual std::unique_ptr<CFrameKaldeResultsRS> NewCRResultsSet();
  // The SQL head of SelectIDs ("Select * from frame where ID IN (").
  virtual std::string SelectIDsPrefix() const { return "Select * from frame where ID IN ("; }

  // Assigns a member and writes it, with its own edit when none is open, stamped.
  template <class T>
  void SetStampedMember(T& member, const T& value) {
    member = value;
    UpdateAssignedField(&member, true);
  }

 private:
  void WriteProfileCsv();
  // Positions results on this record's row, creating it when create is set; false when missing.
  bool FindCRRow(CFrameKaldeResultsRS& results, bool create);
};

class CFrameEdgeRS : public CF5DaoRecordset {
 public:
  explicit CFrameEdgeRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ID = 0;
  std::int32_t m_Status = 0;
  std::int32_t m_Timestamp = 0;
  std::string m_Name;
  float m_Coefficient1 = 0.0f, m_Coefficient2 = 0.0f, m_Coefficient3 = 0.0f, m_Coefficient4 = 0.0f,
        m_Coefficient5 = 0.0f;

  using CF5DaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[FrameEdge]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
};

class CFrameListRS : public CF5ListDaoRecordset {
 public:
  explicit CFrameListRS(fenrik::dao::DaoDatabase* db = nullptr);
  std::int32_t m_ParentID = 0;
  std::int32_t m_Index = 0;  // stored 1-based
  std::int32_t m_FrameID = 0;
  float m_Width = 0.0f;
  std::int32_t m_FrameTimestamp = 0;
  float m_Area = 0.0f;
  float m_EdgeArea = 0.0f;
  float m_Uvalue = 0.0f;
  float m_EdgeUvalue = 0.0f;

  using CF5ListDaoRecordset::GetDefaultSQL;
  std::string GetDefaultSQL(bool) override { return "[FrameList]"; }
  void DoFieldExchange(fenrik::dao::DaoFieldExchange* pFX) override;
  int GetIndex() override { return m_Index - 1; }
  std::vector<void*> GetResultFields() override { return {&m_Uvalue, &m_EdgeUvalue}; }
  std::int32_t GetParentID() override { return m_ParentID; }
  std::int32_t GetRefID() override { return m_FrameID; }
  void SetParentID(std::int32_t id) override;
  void SetIndex(int index) override;
  void SetRefID(std::int32_t id) override;
  void ClearFields() override;
};
