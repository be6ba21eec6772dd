// Registration of the model with the engine, and the dispatcher from a capability key to its body.
#include "environmental-engineering/src/lib.hpp"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/num.hpp"
#include "engine/pyboundary.hpp"
#include "environmental-engineering/src/embedded.hpp"
#include "environmental-engineering/src/procedures/topics.hpp"
#include "environmental-engineering/src/procedures/verify.hpp"

namespace orvane::model {
namespace {

// One row per capability, in key order: the input symbols in pack order, "?" marking an optional
// input. The pack's procedure list must agree with it exactly (a data test checks it).
constexpr DispatchRow kRows[] = {
    {"enveng_activated_sludge_cstr_design",     "Y k Ks kd SRT HRT S0"},
    {"enveng_aeration_do_curve",                "Cs C0 KLa t"},
    {"enveng_aeration_oxygen_requirement",      "Q S0 S f Px"},
    {"enveng_air_stripping_tower",              "Qw Qa H Cin Cout HTU"},
    {"enveng_anaerobic_methane_yield",          "COD Px T P"},
    {"enveng_background_noise_correction",      "Lt Lb"},
    {"enveng_backwash_bed_expansion",           "L eps vb vs"},
    {"enveng_bod_dilution_test",                "D1 D2 P B1? B2? f?"},
    {"enveng_bod_exerted",                      "L0 k t"},
    {"enveng_bod_rate_fit",                     "t y"},
    {"enveng_box_model",                        "q L u Hm Cb C0 t"},
    {"enveng_briggs_dispersion_coefficients",   "x cls terrain"},
    {"enveng_briggs_plume_rise",                "vs d Ts Ta u hs"},
    {"enveng_briggs_stable_plume_rise",         "vs d Ts Ta u dtheta hs"},
    {"enveng_chick_law",                        "N0 k t"},
    {"enveng_chick_watson",                     "k n C t"},
    {"enveng_chlorine_dose_feed",               "Q demand residual purity"},
    {"enveng_ct_log_inactivation",              "C t10 CT999"},
    {"enveng_cyclone_lapple",                   "mu W Ne Vi rho_p rho_g dp"},
    {"enveng_day_night_level",                  "L metric"},
    {"enveng_decibel_addition",                 "L"},
    {"enveng_detention_time",                   "V Q"},
    {"enveng_disinfection_ct",                  "C V Q BF"},
    {"enveng_do_saturation",                    "T S"},
    {"enveng_dulong_heating_value",             "C H O S N"},
    {"enveng_equivalent_sound_level",           "L t"},
    {"enveng_esp_area",                         "w Q eta"},
    {"enveng_esp_efficiency",                   "w A Q"},
    {"enveng_field_oxygen_transfer",            "SOTR alpha beta theta CsT Cs20 CL T Fp?"},
    {"enveng_filter_clean_bed_headloss",        "d eps psi L v rho mu"},
    {"enveng_filtration_rate",                  "Q A N"},
    {"enveng_food_to_microorganism_ratio",      "Q S0 V X"},
    {"enveng_freundlich_carbon_dose",           "C0 Ce K n"},
    {"enveng_freundlich_fit",                   "Ce qe"},
    {"enveng_gaussian_plume_concentration",     "Q u sigma_y sigma_z H y z"},
    {"enveng_ground_centerline_concentration",  "Q u sigma_y sigma_z H"},
    {"enveng_henry_constant_conversion",        "H form T"},
    {"enveng_henry_law_equilibrium",            "p H M?"},
    {"enveng_henry_temperature_dependence",     "Hcp B T Tref"},
    {"enveng_holland_plume_rise",               "vs d u p Ts Ta hs"},
    {"enveng_hrt_organic_loading",              "Q S0 V"},
    {"enveng_hypochlorous_acid_fraction",       "pH pKa? T?"},
    {"enveng_ideal_basin_removal",              "vs Q A"},
    {"enveng_kla_regression",                   "t C Cs"},
    {"enveng_kla_two_point",                    "Cs C1 C2 t1 t2"},
    {"enveng_lake_steady_state",                "W Q k V"},
    {"enveng_lake_transient",                   "W Q k V C0 t"},
    {"enveng_landfill_gas_generation",          "M L0 k tc t"},
    {"enveng_landfill_life",                    "capacity M rho cover g"},
    {"enveng_langmuir_carbon_dose",             "C0 Ce qmax b"},
    {"enveng_langmuir_fit",                     "Ce qe"},
    {"enveng_log_removal",                      "N0 N"},
    {"enveng_mass_concentration_to_ppm",        "C M T P"},
    {"enveng_max_ground_concentration_briggs",  "Q u H cls terrain"},
    {"enveng_max_ground_concentration_ratio",   "Q u H k"},
    {"enveng_membrane_mass_balance",            "Qf Qp Cf Cp A"},
    {"enveng_minimum_srt",                      "Y k Ks kd S0"},
    {"enveng_mixing_power",                     "G mu V"},
    {"enveng_mixing_several_streams",           "Q C"},
    {"enveng_mixing_two_streams",               "Qw Cw Qr Cr"},
    {"enveng_monod_growth_rate",                "mu_max Ks S kd?"},
    {"enveng_noise_distance_attenuation",       "L1 r1 r2 source"},
    {"enveng_nrc_trickling_filter",             "W V R"},
    {"enveng_occupational_noise_dose",          "L hours"},
    {"enveng_osmotic_pressure",                 "C M i T"},
    {"enveng_overflow_rate_circular",           "Q D"},
    {"enveng_oxygen_sag_distance",              "kd ka L0 D0 x v DOsat"},
    {"enveng_plume_concentration_stability",    "Q u H x y z cls terrain"},
    {"enveng_plume_mixing_lid",                 "Q u sigma_y sigma_z H Lm y z"},
    {"enveng_pollutant_load",                   "Q C"},
    {"enveng_ppm_to_mass_concentration",        "ppm M T P"},
    {"enveng_rate_constant_temperature",        "k20 theta T"},
    {"enveng_reaeration_coefficient",           "method u H"},
    {"enveng_return_sludge_ratio",              "X Xr Q"},
    {"enveng_river_first_order_decay",          "C0 k x u"},
    {"enveng_sedimentation_basin_sizing",       "Q v0 theta"},
    {"enveng_settling_chamber_efficiency",      "dp rho_p rho_g mu L W Q N"},
    {"enveng_sludge_production",                "Y kd SRT Q S0 S"},
    {"enveng_sludge_thickening",                "V1 P1 P2"},
    {"enveng_sludge_volume",                    "Ms Ps Ssl"},
    {"enveng_sludge_volume_index",              "V30 MLSS"},
    {"enveng_so2_emission",                     "m_fuel S eta"},
    {"enveng_solid_waste_generation",           "pop rate rho Vt"},
    {"enveng_solids_retention_time",            "V X Qw Xw Qe Xe"},
    {"enveng_sound_power_to_pressure",          "Lw r Qd"},
    {"enveng_stability_class",                  "u condition"},
    {"enveng_stack_plume_ground_concentration", "Q u vs d Ts Ta hs x cls terrain"},
    {"enveng_stokes_settling_velocity",         "d rho_p rho_w mu"},
    {"enveng_streeter_phelps_critical_point",   "kd ka L0 D0 DOsat"},
    {"enveng_streeter_phelps_deficit",          "kd ka L0 D0 t DOsat"},
    {"enveng_terminal_settling_velocity",       "d rho_p rho_f mu"},
    {"enveng_theoretical_oxygen_demand",        "formula nitrification"},
    {"enveng_two_film_transfer",                "kl kg H C Cg"},
    {"enveng_ultimate_bod",                     "BOD_t k t"},
    {"enveng_velocity_gradient",                "P mu V t?"},
    {"enveng_waste_moisture_content",           "m w"},
    {"enveng_water_hardness",                   "Ca Mg"},
    {"enveng_weir_loading_rate",                "Q D"},
    {"enveng_wind_power_law",                   "u1 z1 z2 p"},
};

// The row of a key, chosen by length first and then by comparing the keys of that length.
int row_index(std::string_view key) {
  switch (key.size()) {
    case 15:
      if (key == "enveng_esp_area") return 26;
      return -1;
    case 16:
      if (key == "enveng_box_model") return 10;
      if (key == "enveng_chick_law") return 14;
      return -1;
    case 18:
      if (key == "enveng_bod_exerted") return 8;
      if (key == "enveng_log_removal") return 51;
      if (key == "enveng_minimum_srt") return 56;
      return -1;
    case 19:
      if (key == "enveng_bod_rate_fit") return 9;
      if (key == "enveng_chick_watson") return 15;
      if (key == "enveng_langmuir_fit") return 50;
      if (key == "enveng_mixing_power") return 57;
      if (key == "enveng_so2_emission") return 81;
      if (key == "enveng_ultimate_bod") return 93;
      return -1;
    case 20:
      if (key == "enveng_do_saturation") return 23;
      if (key == "enveng_kla_two_point") return 44;
      if (key == "enveng_landfill_life") return 48;
      if (key == "enveng_sludge_volume") return 79;
      return -1;
    case 21:
      if (key == "enveng_cyclone_lapple") return 18;
      if (key == "enveng_detention_time") return 21;
      if (key == "enveng_esp_efficiency") return 27;
      if (key == "enveng_freundlich_fit") return 33;
      if (key == "enveng_kla_regression") return 43;
      if (key == "enveng_lake_transient") return 46;
      if (key == "enveng_pollutant_load") return 69;
      if (key == "enveng_water_hardness") return 96;
      if (key == "enveng_wind_power_law") return 98;
      return -1;
    case 22:
      if (key == "enveng_day_night_level") return 19;
      if (key == "enveng_disinfection_ct") return 22;
      if (key == "enveng_filtration_rate") return 30;
      if (key == "enveng_stability_class") return 85;
      return -1;
    case 23:
      if (key == "enveng_decibel_addition") return 20;
      if (key == "enveng_osmotic_pressure") return 64;
      if (key == "enveng_plume_mixing_lid") return 68;
      return -1;
    case 24:
      if (key == "enveng_aeration_do_curve") return 1;
      if (key == "enveng_bod_dilution_test") return 7;
      if (key == "enveng_briggs_plume_rise") return 12;
      if (key == "enveng_lake_steady_state") return 45;
      if (key == "enveng_monod_growth_rate") return 60;
      if (key == "enveng_sludge_production") return 77;
      if (key == "enveng_sludge_thickening") return 78;
      if (key == "enveng_two_film_transfer") return 92;
      if (key == "enveng_velocity_gradient") return 94;
      if (key == "enveng_weir_loading_rate") return 97;
      return -1;
    case 25:
      if (key == "enveng_chlorine_dose_feed") return 16;
      if (key == "enveng_holland_plume_rise") return 39;
      if (key == "enveng_mixing_two_streams") return 59;
      return -1;
    case 26:
      if (key == "enveng_air_stripping_tower") return 3;
      if (key == "enveng_ct_log_inactivation") return 17;
      if (key == "enveng_hrt_organic_loading") return 40;
      if (key == "enveng_ideal_basin_removal") return 42;
      if (key == "enveng_oxygen_sag_distance") return 66;
      if (key == "enveng_return_sludge_ratio") return 73;
      if (key == "enveng_sludge_volume_index") return 80;
      return -1;
    case 27:
      if (key == "enveng_dulong_heating_value") return 24;
      if (key == "enveng_langmuir_carbon_dose") return 49;
      if (key == "enveng_nrc_trickling_filter") return 62;
      return -1;
    case 28:
      if (key == "enveng_field_oxygen_transfer") return 28;
      if (key == "enveng_henry_law_equilibrium") return 37;
      if (key == "enveng_membrane_mass_balance") return 55;
      if (key == "enveng_solids_retention_time") return 83;
      return -1;
    case 29:
      if (key == "enveng_backwash_bed_expansion") return 6;
      if (key == "enveng_equivalent_sound_level") return 25;
      if (key == "enveng_freundlich_carbon_dose") return 32;
      if (key == "enveng_mixing_several_streams") return 58;
      if (key == "enveng_overflow_rate_circular") return 65;
      if (key == "enveng_reaeration_coefficient") return 72;
      if (key == "enveng_solid_waste_generation") return 82;
      if (key == "enveng_waste_moisture_content") return 95;
      return -1;
    case 30:
      if (key == "enveng_anaerobic_methane_yield") return 4;
      if (key == "enveng_landfill_gas_generation") return 47;
      if (key == "enveng_occupational_noise_dose") return 63;
      if (key == "enveng_river_first_order_decay") return 74;
      if (key == "enveng_sound_power_to_pressure") return 84;
      if (key == "enveng_streeter_phelps_deficit") return 89;
      return -1;
    case 31:
      if (key == "enveng_briggs_stable_plume_rise") return 13;
      if (key == "enveng_stokes_settling_velocity") return 87;
      return -1;
    case 32:
      if (key == "enveng_filter_clean_bed_headloss") return 29;
      if (key == "enveng_henry_constant_conversion") return 36;
      if (key == "enveng_mass_concentration_to_ppm") return 52;
      if (key == "enveng_ppm_to_mass_concentration") return 70;
      if (key == "enveng_rate_constant_temperature") return 71;
      if (key == "enveng_theoretical_oxygen_demand") return 91;
      return -1;
    case 33:
      if (key == "enveng_hypochlorous_acid_fraction") return 41;
      if (key == "enveng_noise_distance_attenuation") return 61;
      if (key == "enveng_sedimentation_basin_sizing") return 75;
      if (key == "enveng_terminal_settling_velocity") return 90;
      return -1;
    case 34:
      if (key == "enveng_aeration_oxygen_requirement") return 2;
      if (key == "enveng_background_noise_correction") return 5;
      if (key == "enveng_food_to_microorganism_ratio") return 31;
      if (key == "enveng_settling_chamber_efficiency") return 76;
      return -1;
    case 35:
      if (key == "enveng_activated_sludge_cstr_design") return 0;
      if (key == "enveng_gaussian_plume_concentration") return 34;
      if (key == "enveng_henry_temperature_dependence") return 38;
      return -1;
    case 36:
      if (key == "enveng_plume_concentration_stability") return 67;
      return -1;
    case 37:
      if (key == "enveng_briggs_dispersion_coefficients") return 11;
      if (key == "enveng_max_ground_concentration_ratio") return 54;
      if (key == "enveng_streeter_phelps_critical_point") return 88;
      return -1;
    case 38:
      if (key == "enveng_ground_centerline_concentration") return 35;
      if (key == "enveng_max_ground_concentration_briggs") return 53;
      return -1;
    case 39:
      if (key == "enveng_stack_plume_ground_concentration") return 86;
      return -1;
    default:
      return -1;
  }
}

constexpr std::size_t kRowCount = std::size(kRows);

// Each row's body, gathered once from the topics' tables. A body whose parameter count differs
// from its row's inputs is left out (and the data checks report it).
const std::array<BodyFn, kRowCount>& bodies() {
  static const std::array<BodyFn, kRowCount> table = [] {
    std::array<BodyFn, kRowCount> t{};
    for (BodyTable topic : {kAirPollutionBodies, kGasTransferBodies, kNoiseBodies, kSolidWasteBodies,
                            kWastewaterBodies, kWaterQualityBodies, kWaterTreatmentBodies}) {
      for (const BodyEntry& entry : topic) {
        int row = row_index(entry.key);
        if (row < 0) continue;
        InputSlot slots[kMaxInputs];
        if (read_input_list(kRows[row].inputs, slots) == entry.arity) t[row] = entry.run;
      }
    }
    return t;
  }();
  return table;
}

std::atomic<int> builds{0};

// Loads the embedded pack and registers the solver. The pack is part of the program, so a pack
// that does not load is a broken build: the program stops.
Pack init_model() {
  std::expected<Pack, std::string> pack = load_pack(model_pack_text());
  if (!pack) {
    std::string line = "the bundled model data is valid: " + debug_quoted(pack.error()) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::abort();
  }
  pack->native_solver = solve_native;
  builds.fetch_add(1);
  return std::move(*pack);
}

}  // namespace

const Pack& MODEL() {
  // Never freed: detached workers may still read the model while the process ends, after the
  // static destructors have run.
  static const Pack& model = *new Pack(init_model());
  return model;
}

void force_model() { (void)MODEL(); }

NativeOutcome solve_native(std::string_view key, const InputMap& inputs) {
  int row = row_index(key);
  if (row < 0) return NativeOutcome::not_computed();
  BodyFn body = bodies()[row];
  if (body == nullptr) return NativeOutcome::not_computed();
  return dispatch(kRows[row].inputs, body, inputs);
}

NativeOutcome dispatch(std::string_view input_list, BodyFn body, const InputMap& inputs) {
  InputSlot slots[kMaxInputs];
  std::size_t n = read_input_list(input_list, slots);
  std::array<PyValue, kMaxInputs> args;
  for (std::size_t i = 0; i < n; ++i) {
    auto found = inputs.find(std::string(slots[i].symbol));
    if (found != inputs.end()) {
      args[i] = value_from_input(found->second);
    } else if (!slots[i].optional) {
      return NativeOutcome::not_computed();  // the values converted so far are released with args
    }
  }
  PyResult first = body(std::span<PyValue>(args.data(), n));
  return run_verified(std::move(first), inputs, body, input_list);
}

int model_builds() { return builds.load(); }

std::span<const DispatchRow> dispatch_rows() { return kRows; }

int dispatch_row_index(std::string_view key) { return row_index(key); }

bool has_body(std::string_view key) {
  int row = row_index(key);
  return row >= 0 && bodies()[row] != nullptr;
}

}  // namespace orvane::model
