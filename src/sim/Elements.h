// Element numbers of the block values the simulated unit produces or obeys (as documented in SetCom.ini).
#pragma once

namespace sim {

namespace b1 {   // live measurements
inline int TempoInjGas(int injector) { return 7 - injector; }
inline int TempoInjBenzina(int injector) { return 15 - injector; }
inline int TempoInjCorrezione(int injector) { return 31 - injector; }
constexpr int Giri = 32;
constexpr int PressioneGas = 33;
constexpr int Pressione2 = 34;
constexpr int TensioneLambda1 = 35;
constexpr int TensioneLambda2 = 36;
constexpr int StatoEcu = 37;
constexpr int TensioneLambdaOut1 = 38;
constexpr int TensioneLambdaOut2 = 39;
constexpr int LivelloFiltrato = 40;
constexpr int LivelloImmediato = 41;
constexpr int TemperaturaRiduttore = 42;
constexpr int TemperaturaGas = 43;
constexpr int TemperaturaHw = 44;
constexpr int TensioneBatteria = 45;
constexpr int PressioneCollettore = 46;
constexpr int LedCommutatore = 47;
constexpr int ColonnaMappa = 48;
constexpr int RigaMappa = 49;
// StatoEcu bits
constexpr int BitChiave = 0x01;
constexpr int BitElettrovalvola = 0x02;
constexpr int BitTempiNonDisponibili = 0x08;
}  // namespace b1

namespace b2 {   // fuel state and operating options
constexpr int SelezioneCarburante = 0;
constexpr int CarburanteAttivo = 1;
constexpr int OpzioniFunzionamento = 2;
constexpr int CorrezioneGlobale = 6;
constexpr int BitModoSlaveMaster = 0x01;
constexpr int BitTaratura = 0x02;
constexpr int BitAbilAdattivita = 0x08;
constexpr int BitAbilEmulazioneSonda = 0x10;
constexpr int BitAbilDiagnosi = 0x40;
constexpr int Benzina = 0;
constexpr int Gas = 3;
}  // namespace b2

namespace b3 {   // installation configuration
constexpr int NumBobine = 0;
constexpr int NumCilindri = 1;
constexpr int TemperaturaCommutazione = 2;
constexpr int SogliaGiriCommutazione = 3;
constexpr int TipoIniettori = 4;
constexpr int TempoSovrapposizione = 5;
constexpr int MinTimePPG = 6;
constexpr int PwmOff = 7;
constexpr int PwmOn = 8;
inline int StatoIniettore(int injector) { return 16 - injector; }
inline int OffsetIniettore(int injector) { return 24 - injector; }
constexpr int CodiceSensoreLivello = 25;
constexpr int DirezioneSensoreLivello = 26;
constexpr int SogliaLivello1 = 27;   // six thresholds, 27..32
constexpr int OpzioniConfigurazione = 33;
constexpr int IsteresiGiriDecelerazione = 34;
constexpr int SogliaGiriCommutazioneInj = 35;
constexpr int TempoInjMinimo = 36;
constexpr int TempoForzaCommutazione = 37;
constexpr int TipoSonda = 38;
constexpr int PressioneFineGas = 39;
constexpr int TempoFineGas = 40;
constexpr int RitardoCommutazioneIniettori = 41;
constexpr int FattoreGiri = 42;
constexpr int AbilSogliaMaxPotenza = 43;
constexpr int GiriMaxPotenza = 44;
constexpr int TipoSensoreTemperatura = 45;
constexpr int TipoSensorePressione = 46;
constexpr int FiltroSensori = 47;
constexpr int BitNoFiloRpm = 0x01;
constexpr int BitAbilTemperatura = 0x04;
constexpr int BitTipoCarburante = 0x20;
constexpr int BitSafetyCar = 0x40;
constexpr int BitAbilFineGas = 0x80;
constexpr int NessunaSoglia = 65535;
}  // namespace b3

namespace b4 {   // error memory: present states 0..31, stored states 32..63
constexpr int NumeroErrori = 32;
constexpr int Memoria = 32;
constexpr int ErroreIniettore = 20;   // holds an injector number 1..8 instead of a state
constexpr int ErrorePressioneGas = 0; // raised by the unit itself when the gas pressure collapses
}  // namespace b4

namespace b5 {
constexpr int NumMaxCilindri = 6;
}

namespace b10 {   // freeze frame: what the unit read when it stored its first error
constexpr int TempoBenzina = 0;        // injector 1's petrol time, us
constexpr int TempoGas = 1;            // injector 1's gas time, us
constexpr int TempoCorrezione = 2;     // injector 1's gas-time correction, us, signed
constexpr int TempoMinimo = 3;         // the minimum injection time set, us
constexpr int Giri = 4;                // engine-speed period, as live
constexpr int PressioneGas = 5;        // mbar
constexpr int PressioneCollettore = 6; // mbar
constexpr int TensioneLambda1 = 7;     // 10-bit counts, as live
constexpr int TensioneLambda2 = 8;
constexpr int TensioneLivello = 9;     // level sensor, 10-bit counts
constexpr int TensionePressione = 10;  // pressure sensor, 10-bit counts
constexpr int TemperaturaRiduttore = 11;
constexpr int TemperaturaGas = 12;
constexpr int TemperaturaHw = 13;
constexpr int TensioneAlimentazione = 14;   // mV
constexpr int CorrenteElettrovalvole = 15;  // mA, less the petrol-time offset the program adds to it
constexpr int Stati = 16;              // two-bit fields, low bit first: lambda 1, lambda 2, emulation
constexpr int Errore = 17;
constexpr int Colonna = 18;
constexpr int Riga = 19;
constexpr int UscitaLambda1 = 20;      // mV
constexpr int UscitaLambda2 = 21;      // mV
constexpr int Bit = 22;
// Where each two-bit field of Stati starts; its values: 0 off, 1 low, 2 high.
constexpr int CampoLambda1 = 14;
constexpr int CampoLambda2 = 10;
constexpr int CampoEmulazione = 12;
constexpr int StatoSpento = 0, StatoBasso = 1, StatoAlto = 2;
// Bits of Bit.
constexpr int BitChiave = 0x01;
constexpr int BitGasSelezionato = 0x02;
constexpr int BitAGas = 0x04;
constexpr int BitEmulazione = 0x08;
}  // namespace b10

namespace b11 {   // lambda emulation
constexpr int AsseGiri = 0;        // 12 breakpoints
constexpr int AssePressione = 12;  // 4 breakpoints
constexpr int Mappa = 16;          // row r, column c at 16 + 4c + r
constexpr int Ritardo = 64;
constexpr int LivelloAltoAnte = 65;
constexpr int LivelloBassoAnte = 66;
constexpr int LivelloAltoPost = 67;
constexpr int LivelloBassoPost = 68;
constexpr int ConfigSonda1 = 69;
constexpr int ConfigSonda2 = 70;
constexpr double PassoLivello_mV = 19.6;   // one count of a level
}  // namespace b11

}  // namespace sim
