// The bodies of each topic, by capability key. Each topic's file defines its table:
//
//   constexpr BodyEntry kEntries[] = {ENVENG_BODY(bod_exerted), ...};
//   const BodyTable kWaterQualityBodies = kEntries;  // with procedures/topics.hpp included
//
// and deletes its placeholder line from pending_topics.cpp. The dispatcher finds every body here;
// a key whose body no table holds answers NotComputed.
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
