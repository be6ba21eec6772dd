// The five capabilities of the Gas transfer topic: Henry's law (the constant between its forms,
// the dissolved equilibrium concentration, the van 't Hoff temperature dependence), the two-film
// overall transfer coefficient and flux, and the packed air-stripping tower.
//
// Each body checks its inputs first, in a fixed order, because the first failing check is the
// message the user reads; then it computes one runtime operation per written operation, in the
// grouping written, because a regrouped formula changes the last bits and with them the 12-digit
// outputs. Where both operands of a step do work, each is its own statement, so that the order of
// operations is the formula's.
#include "environmental-engineering/src/procedures/constants.hpp"
#include "environmental-engineering/src/procedures/helpers.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"

#include "engine/runtime/py/py.hpp"

namespace orvane::model {
namespace {

// ---------------------------------------------------------------------------------------------
// Henry's law

// A Henry's law constant given in one of six forms, converted into all six at temperature T.
// Every form passes through the volatility constant Hpc in Pa m^3/mol.
Result henry_constant_conversion(Val H, Val form, Val T) {
  // T is checked for every form: every form needs it for the dimensionless output.
  check_positive("H and T", {H, T});
  // The engine admits only the six forms; this guards calls with any other text.
  // The joined list is a constant; the message is still made (one counted step) on every call.
  Val message = Val("form: ") + HENRY_FORMS_JOINED();
  require(in(form, HENRY_FORMS()), str(message));
  Val Hpc;
  if (form == "pa_m3_per_mol") {
    Hpc = H;
  } else if (form == "atm_m3_per_mol") {
    Hpc = H * PA_PER_ATM;
  } else if (form == "dimensionless") {
    Hpc = (H * GAS_CONSTANT) * T;
  } else if (form == "atm") {
    // Mole-fraction form: p = H x, with water at 55344.59 mol/m^3.
    Hpc = (H * PA_PER_ATM) / WATER_MOLAR_CONCENTRATION;
  } else if (form == "mol_per_m3_pa") {
    Hpc = 1.0 / H;
  } else {
    // mol/(L atm): per litre, hence the factor 1000.
    Hpc = PA_PER_ATM / (H * 1000.0);
  }
  return finish({{"H_pa_m3_per_mol", Hpc},
                 {"H_atm_m3_per_mol", Hpc / PA_PER_ATM},
                 {"H_dimensionless", Hpc / (GAS_CONSTANT * T)},
                 {"H_atm", (Hpc * WATER_MOLAR_CONCENTRATION) / PA_PER_ATM},
                 {"H_mol_per_m3_pa", 1.0 / Hpc},
                 {"H_m_per_atm", PA_PER_ATM / (Hpc * 1000.0)}});
}

// Dissolved molar concentration in equilibrium with a partial pressure, and with a molar mass
// also the mass concentration.
Result henry_law_equilibrium(Val p, Val H, Val M) {
  check_positive("p and H", {p, H});
  Val C = p / H;
  Val outputs = Val(dict_value({}));
  set_item(outputs, "C", C);
  // Presence is what counts: a molar mass of 0 is given, and refused.
  if (!M.is_none()) {
    check_positive("the molar mass M", {M});
    set_item(outputs, "C_mass", C * M);
    // The product is formed again rather than taken from C_mass, as the mg/L value always was.
    set_item(outputs, "C_mgL", (C * M) * 1000.0);
  }
  return finish_outputs(outputs);
}

// Henry's solubility constant carried from Tref to T by the van 't Hoff relation, with
// B = d ln Hcp / d(1/T) in K.
Result henry_temperature_dependence(Val Hcp, Val B, Val T, Val Tref) {
  check_positive("Hcp, T and Tref", {Hcp, T, Tref});
  // B may be zero or negative (a solubility that rises with temperature).
  check_finite({B});
  Val inverse_T = 1.0 / T;
  Val inverse_Tref = 1.0 / Tref;
  Val exponent = B * (inverse_T - inverse_Tref);
  // An exponent beyond the double range overflows exp, a very negative one makes Hcp_T 0.0 and
  // the reciprocal divide by zero: arithmetic failures, which the verify wrapper answers as inputs
  // outside what the formula can compute.
  Val Hcp_T = Hcp * exp(exponent);
  Val Hpc_T = 1.0 / Hcp_T;
  return finish({{"Hcp_T", Hcp_T}, {"Hpc_T", Hpc_T}});
}

// ---------------------------------------------------------------------------------------------
// Two-film theory and air stripping

// Overall liquid-phase transfer coefficient from the two film coefficients and the dimensionless
// Henry's constant, the liquid film's share of the resistance, and the flux from water to air.
Result two_film_transfer(Val kl, Val kg, Val H, Val C, Val Cg) {
  check_positive("kl, kg and H", {kl, kg, H});
  check_nonnegative("C and Cg", {C, Cg});
  Val liquid_resistance = 1.0 / kl;
  // H kg underflowing to 0.0 divides by zero, which the verify wrapper answers as inputs outside
  // what the formula can compute.
  Val gas_resistance = 1.0 / (H * kg);
  Val KL = 1.0 / (liquid_resistance + gas_resistance);
  // Negative when the gas dissolves: Cg/H is the liquid concentration in equilibrium with the gas.
  Val flux = KL * (C - (Cg / H));
  return finish({{"KL", KL}, {"flux", flux}, {"liquid_resistance_fraction", KL / kl}});
}

// Stripping factor, transfer units and packed height of a countercurrent tower with clean air.
Result air_stripping_tower(Val Qw, Val Qa, Val H, Val Cin, Val Cout, Val HTU) {
  check_positive("Qw, Qa, H, Cin, Cout and HTU", {Qw, Qa, H, Cin, Cout, HTU});
  require(Cout < Cin, "the effluent concentration must be below the influent");
  Val removed = Cin - Cout;
  Val air_to_water_min = removed / (H * Cin);
  Val air_to_water = Qa / Qw;
  // A ratio equal to the minimum is refused too: it would need an infinitely tall tower.
  require(air_to_water_min < air_to_water,
          "the air-to-water ratio is below the minimum: the removal cannot be reached");
  Val R = (H * Qa) / Qw;
  Val NTU;
  // Within 1e-9 of R = 1 the general form divides by R - 1 and loses its digits; its limit
  // Cin/Cout - 1 takes over, the bound included.
  if (abs(R - 1.0) <= 1e-09) {
    NTU = (Cin / Cout) - 1.0;
  } else {
    Val factor = R / (R - 1.0);
    Val ratio = Cin / Cout;
    Val scaled = ratio * (R - 1.0);
    Val argument = (scaled + 1.0) / R;
    // Right at the minimum ratio rounding can bring the argument to 0.0: log refuses it, and the
    // verify wrapper answers that as inputs outside what the formula can compute.
    NTU = factor * log(argument);
  }
  Val Z = HTU * NTU;
  return finish({{"R", R}, {"NTU", NTU}, {"Z", Z}, {"air_to_water_min", air_to_water_min}});
}

constexpr BodyEntry kEntries[] = {
    ENVENG_BODY(air_stripping_tower),   ENVENG_BODY(henry_constant_conversion),
    ENVENG_BODY(henry_law_equilibrium), ENVENG_BODY(henry_temperature_dependence),
    ENVENG_BODY(two_film_transfer),
};

}  // namespace

const BodyTable kGasTransferBodies = kEntries;

}  // namespace orvane::model
