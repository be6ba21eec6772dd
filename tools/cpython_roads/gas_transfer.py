"""The Gas transfer topic's capabilities in plain Python: Henry's law, the two-film transfer and
the air-stripping tower, the same checks and formulas in the same order."""
import math

from cpython_roads.road import Road, check_finite, check_nonnegative, check_positive

PA_PER_ATM = 101325.0
GAS_CONSTANT = 8.31446261815324
WATER_MOLAR_CONCENTRATION = 55344.59
HENRY_FORMS = ("pa_m3_per_mol", "atm_m3_per_mol", "dimensionless", "atm", "mol_per_m3_pa", "m_per_atm")


def henry_constant_conversion(H, form, T):
    check_positive("H and T", (H, T))
    if form not in HENRY_FORMS:
        raise ValueError("form: " + ", ".join(HENRY_FORMS))
    if form == "pa_m3_per_mol":
        Hpc = H
    elif form == "atm_m3_per_mol":
        Hpc = H * PA_PER_ATM
    elif form == "dimensionless":
        Hpc = (H * GAS_CONSTANT) * T
    elif form == "atm":
        Hpc = (H * PA_PER_ATM) / WATER_MOLAR_CONCENTRATION
    elif form == "mol_per_m3_pa":
        Hpc = 1.0 / H
    else:
        Hpc = PA_PER_ATM / (H * 1000.0)
    return {"H_pa_m3_per_mol": Hpc,
            "H_atm_m3_per_mol": Hpc / PA_PER_ATM,
            "H_dimensionless": Hpc / (GAS_CONSTANT * T),
            "H_atm": (Hpc * WATER_MOLAR_CONCENTRATION) / PA_PER_ATM,
            "H_mol_per_m3_pa": 1.0 / Hpc,
            "H_m_per_atm": PA_PER_ATM / (Hpc * 1000.0)}


def henry_law_equilibrium(p, H, M=None):
    check_positive("p and H", (p, H))
    C = p / H
    outputs = {"C": C}
    if M is not None:
        check_positive("the molar mass M", (M,))
        outputs["C_mass"] = C * M
        outputs["C_mgL"] = (C * M) * 1000.0
    return outputs


def henry_temperature_dependence(Hcp, B, T, Tref):
    check_positive("Hcp, T and Tref", (Hcp, T, Tref))
    check_finite((B,))
    exponent = B * ((1.0 / T) - (1.0 / Tref))
    Hcp_T = Hcp * math.exp(exponent)
    return {"Hcp_T": Hcp_T, "Hpc_T": 1.0 / Hcp_T}


def two_film_transfer(kl, kg, H, C, Cg):
    check_positive("kl, kg and H", (kl, kg, H))
    check_nonnegative("C and Cg", (C, Cg))
    liquid_resistance = 1.0 / kl
    gas_resistance = 1.0 / (H * kg)
    KL = 1.0 / (liquid_resistance + gas_resistance)
    flux = KL * (C - (Cg / H))
    return {"KL": KL, "flux": flux, "liquid_resistance_fraction": KL / kl}


def air_stripping_tower(Qw, Qa, H, Cin, Cout, HTU):
    check_positive("Qw, Qa, H, Cin, Cout and HTU", (Qw, Qa, H, Cin, Cout, HTU))
    if not (Cout < Cin):
        raise ValueError("the effluent concentration must be below the influent")
    air_to_water_min = (Cin - Cout) / (H * Cin)
    if not (air_to_water_min < Qa / Qw):
        raise ValueError("the air-to-water ratio is below the minimum: the removal cannot be reached")
    R = (H * Qa) / Qw
    if abs(R - 1.0) <= 1e-09:
        NTU = (Cin / Cout) - 1.0
    else:
        argument = (((Cin / Cout) * (R - 1.0)) + 1.0) / R
        NTU = (R / (R - 1.0)) * math.log(argument)
    return {"R": R, "NTU": NTU, "Z": HTU * NTU, "air_to_water_min": air_to_water_min}


ROADS = {
    "enveng_air_stripping_tower": Road(
        request=('{"key": "enveng_air_stripping_tower", "inputs": {"Qw": "0.05 m^3/s", "Qa": "1.5 m^3/s", '
                 '"H": 0.2, "Cin": "0.0002 kg/m^3", "Cout": "5e-06 kg/m^3", "HTU": "1 m"}}'),
        units={"Qw": "m^3/s", "Qa": "m^3/s", "H": "", "Cin": "kg/m^3", "Cout": "kg/m^3", "HTU": "m"},
        body=air_stripping_tower),
    "enveng_henry_constant_conversion": Road(
        request=('{"key": "enveng_henry_constant_conversion", "inputs": {"H": 0.0055, '
                 '"form": "atm_m3_per_mol", "T": "298.15 K"}}'),
        units={"H": "", "T": "K"}, body=henry_constant_conversion),
    "enveng_henry_law_equilibrium": Road(
        request=('{"key": "enveng_henry_law_equilibrium", "inputs": {"p": "21278.2 Pa", '
                 '"H": "80046.8 Pa*m^3/mol", "M": "0.0319988 kg/mol"}}'),
        units={"p": "Pa", "H": "Pa*m^3/mol", "M": "kg/mol"}, body=henry_law_equilibrium),
    "enveng_henry_temperature_dependence": Road(
        request=('{"key": "enveng_henry_temperature_dependence", "inputs": {"Hcp": "1.3e-05 mol/(m^3*Pa)", '
                 '"B": 1500, "T": "283.15 K", "Tref": "298.15 K"}}'),
        units={"Hcp": "mol/(m^3*Pa)", "B": "", "T": "K", "Tref": "K"}, body=henry_temperature_dependence),
    "enveng_two_film_transfer": Road(
        request=('{"key": "enveng_two_film_transfer", "inputs": {"kl": "2e-05 m/s", "kg": "0.005 m/s", '
                 '"H": 0.2, "C": "0.001 kg/m^3", "Cg": "0 kg/m^3"}}'),
        units={"kl": "m/s", "kg": "m/s", "H": "", "C": "kg/m^3", "Cg": "kg/m^3"}, body=two_film_transfer),
}
