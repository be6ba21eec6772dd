// The bodies of each topic, by capability key. Each topic's file defines its table:
//
//   constexpr BodyEntry kEntries[] = {ENVENG_BODY(bod_exerted), ...};
//   const BodyTable kWaterQualityBodies = kEntries;  // with procedures/topics.hpp included
//
// The generated dispatch table refers to the table of every topic the pack has (its name made from
// the procedures' topic, "water quality / lakes" -> kWaterQualityBodies), so a topic's pack file and
// its table land together. A key whose body no table holds answers NotComputed.
#pragma once
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

extern const BodyTable kAirPollutionBodies;
extern const BodyTable kGasTransferBodies;
extern const BodyTable kNoiseBodies;
extern const BodyTable kSolidWasteBodies;
extern const BodyTable kWastewaterBodies;
extern const BodyTable kWaterQualityBodies;
extern const BodyTable kWaterTreatmentBodies;

}  // namespace orvane::model
