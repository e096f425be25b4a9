#pragma once

#include "core/diagnostics.h"

// Numbers of the language file's "POPUPMESSAGES" that the shell and the tool windows show. The file
// models' numbers are in core/diagnostics.h. Arguments are noted where a message has any; the
// shipped VORN.TXT has a text for every number of kPopupNumbersInUse.
namespace vorn::popup {
inline constexpr int kDone = 1;
inline constexpr int kNotDiplomacyFile = 3;  // $1 the file, $2 why it was refused
inline constexpr int kDiplomacyVersion = 4;  // $1 the file, $2 why it was refused
inline constexpr int kImportMapTitle = 11;
inline constexpr int kImportMapConfirm = 12;
inline constexpr int kImportMapNoMap = 13;
inline constexpr int kImportMapSize = 14;
inline constexpr int kImportMapDone = 15;
inline constexpr int kTerrainLoaded = 26;
inline constexpr int kCpfCivEnd = 31;
inline constexpr int kCpfFogEnd = 32;
inline constexpr int kCpfTwoCentres = 33;
inline constexpr int kPediaReadingRules = 36;
inline constexpr int kPediaNamingArticles = 37;
inline constexpr int kCpfInfo = 40;
inline constexpr int kNoRulesNoMap = 41;
inline constexpr int kPediaFileMissing = 42;
inline constexpr int kSplashPediaMissing = 43;
inline constexpr int kNoUnitArt = 44;
inline constexpr int kMapStatistics = 45;  // $1 land, $2 water, $3 total, $4 continents, $5 resources
inline constexpr int kUnsavedChanges = 47;
inline constexpr int kUpgraded = 53;        // $1 the version used before, $2 the version now running
inline constexpr int kSgeGameVersion = 68;  // $1 the game's version
inline constexpr int kLanguageChanged = 69;
inline constexpr int kAddToCiv3Mod = 70;
inline constexpr int kAnotherUnit = 82;
inline constexpr int kPediaLoadingRules = 83;
inline constexpr int kExportWithRules = 84;
inline constexpr int kImportRules = 85;
inline constexpr int kBatchTitle = 87;
inline constexpr int kBatchConfirm = 88;
inline constexpr int kPtwOrBaseRules = 95;
inline constexpr int kDiplomacyDiscard = 107;
inline constexpr int kDiplomacyNoMap = 109;
inline constexpr int kAssociation = 124;  // $1 type name, $2 description, $3 open command, $4 icon found
inline constexpr int kImportResourcesValid = 126;
inline constexpr int kImportResources = 127;
inline constexpr int kImportResourcesAll = 128;
inline constexpr int kCrashedSession = 129;    // $1 the log's path
inline constexpr int kDeleteCrashedLog = 130;  // $1 the log's path
inline constexpr int kPediaMenuOutside = 131;
inline constexpr int kImageMissing = 132;  // $1 the file (or several, joined by commas)
inline constexpr int kNoOwnRules = 133;
inline constexpr int kPaletteDamaged = 137;
inline constexpr int kTooManyTiles = 138;
inline constexpr int kNewVersion = 142;  // $1 newest version, $2 download page, $3 site name
inline constexpr int kUnsavedNamed = 150;  // $1 what holds the changes; Save / Discard / Cancel
inline constexpr int kRemoveMapNow = 151;  // $1 the scenario's file
inline constexpr int kImportMapNow = 152;  // $1 the map's file, $2 the scenario's file
}  // namespace vorn::popup

namespace vorn {

// Every pop-up message number the program shows.
inline constexpr int kPopupNumbersInUse[] = {
    popup::kDone,
    popup::kReplaceBackup,
    popup::kNotDiplomacyFile,
    popup::kDiplomacyVersion,
    popup::kCannotOpenScenario,
    popup::kImportMapTitle,
    popup::kImportMapConfirm,
    popup::kImportMapNoMap,
    popup::kImportMapSize,
    popup::kImportMapDone,
    popup::kTerrainLoaded,
    popup::kCpfCivEnd,
    popup::kCpfFogEnd,
    popup::kCpfTwoCentres,
    popup::kPediaReadingRules,
    popup::kPediaNamingArticles,
    popup::kCpfInfo,
    popup::kNoRulesNoMap,
    popup::kPediaFileMissing,
    popup::kSplashPediaMissing,
    popup::kNoUnitArt,
    popup::kMapStatistics,
    popup::kUnsavedChanges,
    popup::kUpgraded,
    popup::kUnknownVersion,
    popup::kVersionTooNew,
    popup::kUnknownSection,
    popup::kSgeGameVersion,
    popup::kLanguageChanged,
    popup::kAddToCiv3Mod,
    popup::kAnotherUnit,
    popup::kPediaLoadingRules,
    popup::kExportWithRules,
    popup::kImportRules,
    popup::kBatchTitle,
    popup::kBatchConfirm,
    popup::kPtwOrBaseRules,
    popup::kDiplomacyDiscard,
    popup::kDiplomacyNoMap,
    popup::kPasswordPrompt,
    popup::kPasswordTitle,
    popup::kWrongPassword,
    popup::kAssociation,
    popup::kImportResourcesValid,
    popup::kImportResources,
    popup::kImportResourcesAll,
    popup::kCrashedSession,
    popup::kDeleteCrashedLog,
    popup::kPediaMenuOutside,
    popup::kImageMissing,
    popup::kNoOwnRules,
    popup::kPaletteDamaged,
    popup::kTooManyTiles,
    popup::kNewVersion,
    popup::kUnsavedNamed,
    popup::kRemoveMapNow,
    popup::kImportMapNow,
};

}  // namespace vorn
