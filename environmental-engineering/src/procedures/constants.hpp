// Named values the procedures share: unit factors, physical constants, coefficient tables and the
// accepted choices. Each is built from literals the first time a thread reads it and then handed
// out by reference on that thread: runtime values are counted without atomics, so every thread
// keeps its own copy.
#pragma once
#include "environmental-engineering/src/procedures/framework.hpp"

namespace orvane::model {

V SECONDS_PER_HOUR();           // 3600.0
V SECONDS_PER_DAY();            // 86400.0
V PA_PER_ATM();                 // 101325.0
V KELVIN_AT_ZERO_C();           // 273.15
V GAS_CONSTANT();               // 8.31446261815324 J/(mol K)
V O2_MOLAR_MASS();              // 31.9988 g/mol
V MILLI();                      // 0.001, mg/L to kg/m^3
V STANDARD_GRAVITY();           // 9.80665 m/s^2
V WATER_MOLAR_CONCENTRATION();  // 55344.59 mol/m^3
V SECONDS_PER_YEAR();           // 31557600.0, a year of 365.25 days
// Element symbol -> atomic mass in g/mol: C, H, O, N, S, Ca, Mg.
V ATOMIC_MASSES();
// Method -> (a, b, c) of ka in 1/day = a u^b / H^c: o_connor_dobbins, churchill, owens_gibbs.
V REAERATION_FORMULAS();
// Stability class "a".."f" -> ((a, b, p) of sigma_y, (a, b, p) of sigma_z), sigma = a x (1 + b x)^p.
V BRIGGS_RURAL();
V BRIGGS_URBAN();
V BRIGGS_CLASSES();        // ("a", "b", "c", "d", "e", "f")
V STABILITY_CONDITIONS();  // ("strong", "moderate", "slight", "overcast", "night_cloudy", "night_clear")
V HENRY_FORMS();  // ("pa_m3_per_mol", "atm_m3_per_mol", "dimensionless", "atm", "mol_per_m3_pa", "m_per_atm")

}  // namespace orvane::model
