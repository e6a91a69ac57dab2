// The link to the I/O board, from the board's shadow image down to the serial port driver.
//
// The I/O-board link: shadow image of the board, 16-byte frames, parity, check bytes, SLIP and the 16550
// driver.
#pragma once

#include <atomic>
#include <cstdint>

#define CL_NUM_COIN_SLOTS 5
#define CL_NUM_COIN_COUNTERS 3
#define CL_NUM_DACS 2
#define CL_NUM_LAMPS 3
#define CL_NUM_LEDS 7
#define CL_NUM_ADCS 4
#define CL_NUM_SWITCH_BYTES 7
#define CL_EEPROM_SIZE 128
#define CL_FRAME_SIZE 16
// The largest SLIP frame on the wire: two END bytes around 18 bytes that may each be escaped into 2.
#define CL_WIRE_MAX 38

// SLIP bytes.
#define CL_SLIP_END 0xC0
#define CL_SLIP_ESC 0xDB
#define CL_SLIP_ESC_END 0xDC
#define CL_SLIP_ESC_ESC 0xDD

// Called from the UART interrupt when the board has answered an EEPROM request: for a read, data is the
// board's byte and success 1; for a write, data is the value written and success 0.
typedef void (*cl_eeprom_callback_t)(int address, int data, int success);

// Statistics of the link, only ever counted up.
extern std::atomic<uint32_t> cl_bytes_in;
extern std::atomic<uint32_t> cl_bytes_out;
extern std::atomic<uint32_t> cl_frames_in;
extern std::atomic<uint32_t> cl_frames_out;
extern std::atomic<uint32_t> cl_flushes_out;
extern std::atomic<uint32_t> cl_checksum_errors;
extern std::atomic<uint32_t> cl_framing_errors;
extern std::atomic<uint32_t> cl_parity_errors;

// The frame layer --------------------------------------------------------------------------------------

// Stores the completion callback and starts the link down to the UART on COM1; returns the UART's result
// (0 on success). The EEPROM and coin-counter handshakes start over and hold their requests until the
// board's first answer shows it follows this side's toggles.
int cl_init(cl_eeprom_callback_t callback);
// Replaces the EEPROM completion callback (null: none).
void cl_set_eeprom_callback(cl_eeprom_callback_t callback);
// Stores a DAC byte in the shadow image; it goes out with the next frame.
void cl_write_dac(int index, int value);
// Stores a lamp byte in the shadow image; it goes out with the next frame.
void cl_write_lamp(int index, int value);
// Stores an LED byte in the shadow image; it goes out with the next frame.
void cl_write_led(int index, int value);
// Stores count bytes (low 8 bits of each value) into LED bytes first .. first + count - 1 at once: the link
// sends them together, never some old and some new. A range beyond the LEDs writes nothing.
void cl_write_leds(int first, const int* values, int count);
// Adds count (low 8 bits) pulses owed to mechanical coin counter 0..2.
void cl_advance_coin_counter(int counter, int count);
// Starts an EEPROM write (address 0..127): 0 when accepted, -1 while a request is outstanding.
int cl_write_eeprom(int address, int value);
// Starts an EEPROM read (address 0..127): 0 when accepted, -1 while a request is outstanding.
int cl_read_eeprom(int address);
// The shadow count of coins on slot 0..4 since start.
uint32_t cl_read_coin_drop(int slot);
// The shadow value of analog input 0..3.
int cl_read_adc(int channel);
// The shadow value of switch byte 0..6.
int cl_read_switch_byte(int index);
// Builds one output frame from the shadow image and sends it to the board.
void cl_flush(void);
// Decodes one 16-byte input frame into the shadow image (called from the interrupt through the layers).
void cl_receive(const uint8_t* frame);
// Clears the whole shadow image and its handshakes, as at power-on (a host restart in tests).
void cl_reset_shadow(void);

// The layers under the frames, each passing a port (0 = COM1, 1 = COM2) on --------------------------------

// Each init starts its layer and the ones below it, returning the UART's result.
// Parity: bit 7 of byte 0 makes the XOR of the 16 bytes have an even number of 1 bits.
int cl_encrypt_init(int port);
// Sets the frame's parity bit and sends it on through the check-byte layer.
void cl_encrypt_transmit(int port, uint8_t* frame, int length);
// Hands a received 16-byte frame with good parity to the frame layer; counts a parity error otherwise.
void cl_encrypt_receive(int port, uint8_t* bytes, int length);
// Check bytes X and Y after the frame: ones'-complement running sums that end at 0xFF on the receiver.
int cl_check_init(int port);
// Appends the two check bytes to the bytes and sends them on through SLIP.
void cl_check_transmit(int port, const uint8_t* bytes, int length);
// Passes received bytes whose check bytes are right on without them; counts a checksum error otherwise.
void cl_check_receive(int port, uint8_t* bytes, int length);
// SLIP framing.
int cl_slip_init(int port);
// SLIP-encodes the bytes and sends them through the UART.
void cl_slip_transmit(int port, const uint8_t* bytes, int length);
// Decodes the received bytes up to the first END (never past length) and passes them up.
void cl_slip_receive(int port, const uint8_t* buffer, int length);
// SLIP-encodes length bytes with an END at both ends into out (CL_WIRE_MAX bytes for 18 input bytes);
// returns the encoded length, or -1 when out is too small.
int cl_slip_encode(const uint8_t* bytes, int length, uint8_t* out, int size);

// The 16550 driver ----------------------------------------------------------------------------------------

// Sets up the port's UART (38,400 baud 8N1, FIFO when it works) and installs its interrupt handler; 0 on
// success, -1 for a port other than 0 or 1.
int cl_uart_init(int port);
// Starts sending a frame; it is dropped while the previous one is still going out.
void cl_uart_transmit(int port, const uint8_t* bytes, int length);
