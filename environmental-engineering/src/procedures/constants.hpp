// Named values the procedures share: unit factors, physical constants, coefficient tables and the
// accepted choices. A scalar is a plain double, so it behaves as a floating literal does: it
// becomes a Float where it meets a value, and an operation between it and another literal is
// C++'s own (write Val(KELVIN_AT_ZERO_C) + 20.0 where the formula adds to it). A table is built
// from literals the first time a thread reads it and then handed out by reference on that thread:
// runtime values are counted without atomics, so every thread keeps its own copy.
#pragma once
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

inline constexpr double SECONDS_PER_HOUR = 3600.0;
inline constexpr double SECONDS_PER_DAY = 86400.0;
inline constexpr double PA_PER_ATM = 101325.0;
inline constexpr double KELVIN_AT_ZERO_C = 273.15;
inline constexpr double GAS_CONSTANT = 8.31446261815324;       // J/(mol K)
inline constexpr double O2_MOLAR_MASS = 31.9988;               // g/mol
inline constexpr double MILLI = 0.001;                         // mg/L to kg/m^3
inline constexpr double STANDARD_GRAVITY = 9.80665;            // m/s^2
inline constexpr double WATER_MOLAR_CONCENTRATION = 55344.59;  // mol/m^3
inline constexpr double SECONDS_PER_YEAR = 31557600.0;         // a year of 365.25 days

// The tables are runtime values, each built the first time a thread reads it.
// Element symbol -> atomic mass in g/mol: C, H, O, N, S, Ca, Mg.
Val ATOMIC_MASSES();
// Method -> (a, b, c) of ka in 1/day = a u^b / H^c: o_connor_dobbins, churchill, owens_gibbs.
Val REAERATION_FORMULAS();
// Stability class "a".."f" -> ((a, b, p) of sigma_y, (a, b, p) of sigma_z), sigma = a x (1 + b x)^p.
Val BRIGGS_RURAL();
Val BRIGGS_URBAN();
Val BRIGGS_CLASSES();        // ("a", "b", "c", "d", "e", "f")
Val STABILITY_CONDITIONS();  // ("strong", "moderate", "slight", "overcast", "night_cloudy", "night_clear")
Val HENRY_FORMS();  // ("pa_m3_per_mol", "atm_m3_per_mol", "dimensionless", "atm", "mol_per_m3_pa", "m_per_atm")
Val HENRY_FORMS_JOINED();  // ", ".join(HENRY_FORMS()), for the message that lists them

}  // namespace orvane::model
