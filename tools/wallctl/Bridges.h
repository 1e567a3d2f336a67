#pragma once
// The bridges wallctl runs over, one row each: how --bridge spells it, what
// the spelling must hold, and how the bridge is loaded.

#include <string>
#include <string_view>

#include "tools/wallctl/Job.h"

namespace wallctl {

struct BridgeRow {
  BridgeKind kind;
  const char* name;      // --bridge NAME, or NAME:TARGET when the row has a target
  const char* target;    // what follows "NAME:", as the help shows it; empty: nothing follows
  const char* describe;  // the help's line for it
  // Makes this bridge the one the run uses, with its target; JobError when
  // it cannot be had. Null: the bridge library the system loads for wallctl.
  void (*load)(const std::string& target, char** argv);
};

// The row --bridge's text names, with the target it gives; null when no row
// has that spelling.
const BridgeRow* FindBridge(std::string_view spelling, std::string& target);
const BridgeRow& BridgeOf(BridgeKind kind);

// --bridge's help: every row's spelling and line.
std::string BridgeHelp();
// Refused spellings: empty when the text names a bridge, otherwise why not.
std::string CheckBridgeSpelling(std::string_view spelling);

}  // namespace wallctl
