/*
 * Points every view of the game at shared empty tables, so code run before the game sets them sees
 * empty lists rather than null, and marks all sixteen argument variable ids unset with -1.
 */
#include "code/Code_State.h"

#include "code/Instance_Class.h"
#include "code/Script_Class.h"

namespace {

const RResourceNames kNoResourceNames{};
const std::vector<std::string> kNoNames;
const std::vector<CScript> kNoScripts;
const std::vector<CInstance*> kNoInstances;
const std::vector<std::vector<CInstance*>> kNoInstancesByObject;

}  // namespace

RLanguage::RLanguage()
    : resourceNames(&kNoResourceNames),
      triggerNames(&kNoNames),
      triggerConstantNames(&kNoNames),
      scripts(&kNoScripts),
      instances(&kNoInstances),
      instancesByObject(&kNoInstancesByObject) {
    argumentVariables.fill(-1);
}
