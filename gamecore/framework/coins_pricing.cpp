// The built-in pricing presets by continent and country, and the accessors the operator menus use.
#include "gamecore/framework/coins.h"

// Currency codes shown by the operator menus: 0 US dollar, 1 pound sterling, 2 Canadian dollar, 3 schilling,
// 4 Belgian franc, 5 Danish krone, 6 markka, 7 French franc, 8 mark, 9 forint, 10 lira, 11 guilder,
// 12 yen, 13 Norwegian krone, 14 peseta, 15 Swedish krona, 16 Swiss franc, 17 Australian dollar,
// 18 New Zealand dollar, 19 Antilles guilder.

// One preset, its arguments in pricing_t's order without max_credits: every preset allows at most 32 credits.
#define PRESET(l, r, c, e, d, upc, upb, min, start, cont, cpb, frac, pl, pr, pc, pe, pd, cur, info, title,   \
               adj)                                                                                          \
    {                                                                                                        \
        l, r, c, e, d, upc, upb, min, start, cont, 32, cpb, frac, pl, pr, pc, pe, pd, cur, info, title, adj  \
    }

#define USA_ADJ ".25\t.25\t-\t-\t$1.00"
#define CAN_ADJ ".25\t$1.00\t-\t-\t$5.00"
#define FRA_ADJ "1F\t5F\t10F\t-\t-"
#define FRA_ECA_ADJ "10F\t5F\t2F\t1F\t20F"
#define GER_ADJ "1DM\t5DM\t-\t-\t-"
#define GER_ECA_ADJ "5DM\t2DM\t1DM\t-\t10DM"
#define UK_ECA_ADJ "L1.00\t50P\t20P\t10P\tL2.00"
#define UK_ADJ "50P\tL1.00\t-\t-\t-"

// clang-format off
// Every preset in menu order: the countries below take them in turn. The columns, in the structure's order
// (max_credits is 32 for every preset and is no column):
//   u0-u4       units a coin in slot 0-4 earns
//   /cr /bonus  units per credit, per bonus credit (0: no bonus)
//   min         units needed before the first credit is given
//   start cont  credits to start, to continue
//   bill        coins per bill
//   frac        1: credit fractions shown
//   p0-p4       mechanical-counter pulses per coin of slot 0-4
//   cur         currency code (above)
// and on the next line the description, the title and the coin values per slot.
static const pricing_t Coins_aPresets[COINS_NUM_PRESETS] = {
    // USA (14): quarters on the two slots, a dollar bill of four quarters.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      1,    1,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 1", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    2,      0,    0,      1,    1,     4,    1,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 2 COINS", "USA 2", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      1,    1,     4,    1,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 3", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      2,    2,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 4", USA_ADJ),
    PRESET( 3,  3,  0,  0,  12,    4,     12,    6,      2,    1,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 2 COINS\n4 CREDITS / 4 COINS", "USA 5", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      4,    0,      2,    2,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN\n5 CREDITS / 4 COINS", "USA 6", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      2,    1,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 7", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      3,    2,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 8", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      4,    4,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 9", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      3,    3,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 10", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      4,    2,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 11", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    2,      4,    0,      1,    1,     4,    1,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 2 COINS\n3 CREDITS / 4 COINS", "USA 12", USA_ADJ),
    PRESET( 1,  1,  0,  0,   4,    1,      0,    0,      5,    3,     4,    0,   1,  1,  0,  0,   4,    0,
           "1 CREDIT / 1 COIN", "USA 13", USA_ADJ),
    PRESET(20,  5,  2,  1,  20,    5,      0,    0,      2,    2,    20,    1,  20,  5,  2,  1,  20,    0,
           "1 CREDIT / 25 CENTS\n4 CREDITS / $1.00", "USA ECA", "$1.00\t.25\t.10\t.05\t$1.00"),
    // CANADA (4): quarters and dollar coins, a five-dollar bill.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  4,  0,  0,  20,    2,      0,    0,      1,    1,    20,    1,   1,  4,  0,  0,  20,    2,
           "1 CREDIT / 50 CENTS", "CANADA 1", CAN_ADJ),
    PRESET( 1,  4,  0,  0,  20,    4,      0,    0,      1,    1,    20,    1,   1,  4,  0,  0,  20,    2,
           "1 CREDIT / $1.00", "CANADA 2", CAN_ADJ),
    PRESET( 1,  4,  0,  0,  20,    2,      8,    0,      2,    2,    20,    1,   1,  4,  0,  0,  20,    2,
           "1 CREDIT / 50 CENTS\n5 CREDITS / $2.00", "CANADA 3", CAN_ADJ),
    PRESET(40, 20,  5,  2, 100,   10,      0,    0,      2,    2,   100,    1,  40, 20,  5,  2, 100,    2,
           "1 CREDIT / 50 CENTS\n2 CREDITS / $1.00", "CANADA ECA", "$2.00\t$1.00\t.25\t.10\t$5.00"),
    // ANTILLES (1)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  1,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   1,  1,  0,  0,   0,   19,
           "1 CREDIT / 1 GUILDER", "ANTILLES", "1G\t1G\t-\t-\t-"),
    // AUSTRIA (2)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   5, 10,  0,  0,   0,    3,
           "1 CREDIT / 5 SCHILLING\n2 CREDITS / 10 SCHILLING", "AUSTRIA 1", "5S\t10S\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   5, 10,  0,  0,   0,    3,
           "1 CREDIT / 10 SCHILLING", "AUSTRIA 2", "5S\t10S\t-\t-\t-"),
    // BELGIUM (4)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  1,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  1,  0,  0,   0,    4,
           "1 CREDIT / 20 FRANCS", "BELGIUM 1", "20F\t20F\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,    4,
           "1 CREDIT / 40 FRANCS", "BELGIUM 2", "20F\t50F\t-\t-\t-"),
    PRESET( 1,  5,  0,  0,   0,    1,      5,    0,      2,    2,     1,    1,   1,  5,  0,  0,   0,    4,
           "1 CREDIT / 20 FRANCS\n6 CREDITS / 100 FRANCS", "BELGIUM 3", "20F\t100F\t-\t-\t-"),
    PRESET( 5,  2,  1,  0,   0,    1,      0,    0,      2,    2,     1,    1,   5,  2,  1,  0,   0,    4,
           "1 CREDIT / 20 FRANCS", "BELGIUM ECA", "100F\t50F\t20F\t-\t-"),
    // DENMARK (1), FINLAND (1)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,    5,
           "1 CREDIT / 10 KRONER", "DENMARK", "10K\t20K\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,    6,
           "1 CREDIT / 5 MARKKA", "FINLAND", "5MK\t10MK\t-\t-\t-"),
    // FRANCE (13): 1, 5 and 10 franc coins.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  5, 10,  0,   0,    5,      0,    0,      1,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F", "FRANCE 1", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,      0,    0,      1,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F", "FRANCE 2", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,    5,     10,    0,      1,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F\n3 CREDITS / 10F", "FRANCE 3", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,     20,    0,      1,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F\n3 CREDITS / 20F", "FRANCE 4", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,    5,      0,    0,      2,    2,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F", "FRANCE 5", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,      0,    0,      2,    2,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F", "FRANCE 6", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,    5,     10,    0,      2,    2,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F\n3 CREDITS / 10F", "FRANCE 7", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,     20,    0,      2,    2,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F\n3 CREDITS / 20F", "FRANCE 8", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,    5,      0,    0,      2,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F", "FRANCE 9", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,      0,    0,      2,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F", "FRANCE 10", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,    5,     20,    0,      2,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 5F\n5 CREDITS / 20F", "FRANCE 11", FRA_ADJ),
    PRESET( 1,  5, 10,  0,   0,   10,     50,    0,      2,    1,     1,    1,   1,  5, 10,  0,   0,    7,
           "1 CREDIT / 10F\n6 CREDITS / 50F", "FRANCE 12", FRA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,      0,    0,      2,    2,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F", "FRANCE ECA", FRA_ECA_ADJ),
    // FRANCE ECA (13): the four-coin mechanism and a 20F validator.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET(10,  5,  2,  1,  20,    5,      0,    0,      1,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F", "FRANCE ECA 1", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,      0,    0,      1,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F", "FRANCE ECA 2", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,     10,    0,      1,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F\n3 CREDITS / 10F", "FRANCE ECA 3", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,     20,    0,      1,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F\n3 CREDITS / 20F", "FRANCE ECA 4", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,      0,    0,      2,    2,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F", "FRANCE ECA 5", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,      0,    0,      2,    2,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F", "FRANCE ECA 6", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,     10,    0,      2,    2,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F\n3 CREDITS / 10F", "FRANCE ECA 7", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,     20,    0,      2,    2,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F\n3 CREDITS / 20F", "FRANCE ECA 8", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,      0,    0,      2,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F", "FRANCE ECA 9", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,      0,    0,      2,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F", "FRANCE ECA 10", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,     20,    0,      2,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 5F\n5 CREDITS / 20F", "FRANCE ECA 11", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,     20,    0,      2,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 10F\n3 CREDITS / 20F", "FRANCE ECA 12", FRA_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   20,      0,    0,      1,    1,    20,    1,  10,  5,  2,  1,  20,    7,
           "1 CREDIT / 20F", "FRANCE ECA 13", FRA_ECA_ADJ),
    // GERMANY (8): 1 and 5 mark coins; the ECA mechanism takes 5, 2 and 1 mark and a 10 mark validator.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  5,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,    8,
           "1 CREDIT / 1DM", "GERMAN 1", GER_ADJ),
    PRESET( 1,  5,  0,  0,   0,    1,      5,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,    8,
           "1 CREDIT / 1DM\n6 CREDITS / 5DM", "GERMAN 2", GER_ADJ),
    PRESET( 1,  5,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,    8,
           "1 CREDIT / 2DM", "GERMAN 3", GER_ADJ),
    PRESET( 1,  5,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   1,  5,  0,  0,   0,    8,
           "1 CREDIT / 1DM", "GERMAN 4", GER_ADJ),
    PRESET( 1,  5,  0,  0,   0,    2,      5,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,    8,
           "1 CREDIT / 2DM\n3 CREDITS / 5DM", "GERMAN 5", GER_ADJ),
    PRESET( 5,  2,  1,  0,  10,    1,      0,    0,      1,    1,    10,    1,   5,  2,  1,  0,  10,    8,
           "1 CREDIT / 1DM", "GERMAN ECA 1", GER_ECA_ADJ),
    PRESET( 5,  2,  1,  0,  10,    2,      0,    0,      1,    1,    10,    1,   5,  2,  1,  0,  10,    8,
           "1 CREDIT / 2DM", "GERMAN ECA 2", GER_ECA_ADJ),
    PRESET( 5,  2,  1,  0,  10,    1,      5,    0,      2,    2,    10,    1,   5,  2,  1,  0,  10,    8,
           "1 CREDIT / 1DM\n6 CREDITS / 5DM", "GERMAN ECA 3", GER_ECA_ADJ),
    // HUNGARY (1), ITALY (1), NETHERLANDS (1), NORWAY (1)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,    9,
           "1 CREDIT / 100 FORINT", "HUNGARY", "100FT\t200FT\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   10,
           "1 CREDIT / 500 LIRE", "ITALY", "500L\t1000L\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   11,
           "1 CREDIT / 1 GULDEN", "NETHERLANDS", "1G\t2.50G\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   13,
           "1 CREDIT / 10 KRONER", "NORWAY", "10K\t20K\t-\t-\t-"),
    // SPAIN (2)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  5,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,   14,
           "1 CREDIT / 100 PTS", "SPAIN 1", "100P\t500P\t-\t-\t-"),
    PRESET( 1,  5,  0,  0,   0,    1,      5,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,   14,
           "1 CREDIT / 100 PTS\n6 CREDITS / 500 PTS", "SPAIN 2", "100P\t500P\t-\t-\t-"),
    // SWEDEN (1), SWITZERLAND (3)
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   15,
           "1 CREDIT / 10 KRONOR", "SWEDEN", "10K\t20K\t-\t-\t-"),
    PRESET( 1,  5,  0,  0,   0,    1,      0,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,   16,
           "1 CREDIT / 1 FRANC", "SWISS 1", "1F\t5F\t-\t-\t-"),
    PRESET( 1,  5,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  5,  0,  0,   0,   16,
           "1 CREDIT / 2 FRANCS", "SWISS 2", "1F\t5F\t-\t-\t-"),
    PRESET( 1,  5,  0,  0,   0,    1,      5,    0,      2,    2,     1,    1,   1,  5,  0,  0,   0,   16,
           "1 CREDIT / 1 FRANC\n6 CREDITS / 5 FRANCS", "SWISS 3", "1F\t5F\t-\t-\t-"),
    // UNITED KINGDOM (8): units of 10p on the ECA mechanism (L1, 50p, 20p, 10p, L2 token).
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET(10,  5,  2,  1,  20,    5,     10,    0,      1,    1,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / 50P\n3 CREDITS / L1.00\n6 CREDITS / L2.00", "U.K. 1 ECA", UK_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,      0,    0,      1,    1,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / 50P", "U.K. 2 ECA", UK_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,      0,    0,      1,    1,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / L1.00", "U.K. 3 ECA", UK_ECA_ADJ),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      1,    1,     1,    0,   1,  2,  0,  0,   0,    1,
           "1 CREDIT / 50P", "U.K. 4", UK_ADJ),
    PRESET( 1,  2,  0,  0,   0,    2,      0,    0,      1,    1,     1,    0,   1,  2,  0,  0,   0,    1,
           "1 CREDIT / L1.00", "U.K. 5", UK_ADJ),
    PRESET(10,  5,  2,  1,  20,    5,     10,    0,      2,    2,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / 50P\n3 CREDITS / L1.00", "U.K. 6 ECA", UK_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,   10,     20,    0,      1,    1,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / L1.00\n3 CREDITS / L2.00", "U.K. 7 ECA", UK_ECA_ADJ),
    PRESET(10,  5,  2,  1,  20,    3,      0,    0,      1,    1,    10,    0,  10,  5,  2,  1,  20,    1,
           "1 CREDIT / 30P\n3 CREDITS / L1.00", "U.K. 8 ECA", UK_ECA_ADJ),
    // JAPAN (2): 100 yen coins.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  1,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   1,  1,  0,  0,   0,   12,
           "1 CREDIT / 100 YEN", "JAPAN 1", "100Y\t100Y\t-\t-\t-"),
    PRESET( 1,  1,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  1,  0,  0,   0,   12,
           "1 CREDIT / 200 YEN", "JAPAN 2", "100Y\t100Y\t-\t-\t-"),
    // AUSTRALIA (2), NEW ZEALAND (2): dollar and two-dollar coins.
    //     u0  u1  u2  u3   u4   /cr  /bonus   min   start  cont   bill  frac   p0  p1  p2  p3   p4   cur
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   1,  2,  0,  0,   0,   17,
           "1 CREDIT / $1.00", "AUSTRALIA 1", "$1\t$2\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   17,
           "1 CREDIT / $2.00", "AUSTRALIA 2", "$1\t$2\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    1,      0,    0,      2,    2,     1,    1,   1,  2,  0,  0,   0,   18,
           "1 CREDIT / $1.00", "NEW ZEALAND 1", "$1\t$2\t-\t-\t-"),
    PRESET( 1,  2,  0,  0,   0,    2,      0,    0,      1,    1,     1,    1,   1,  2,  0,  0,   0,   18,
           "1 CREDIT / $2.00", "NEW ZEALAND 2", "$1\t$2\t-\t-\t-"),
};
// clang-format on
// Countries in menu order with the number of presets each takes from the table above.
typedef struct
{
    unsigned nContinent;
    const char* pszName;
    int nPresets;
} CoinsCountry_t;

static const CoinsCountry_t Coins_aCountries[] = {
    {0, "USA", 14},        {0, "CANADA", 4},         {1, "ANTILLES", 1}, {2, "AUSTRIA", 2},
    {2, "BELGUIM", 4},     {2, "DENMARK", 1},        {2, "FINLAND", 1},  {2, "FRANCE", 13},
    {2, "FRANCE ECA", 13}, {2, "GERMANY", 8},        {2, "HUNGARY", 1},  {3, "ITALY", 1},
    {3, "NETHERLANDS", 1}, {3, "NORWAY", 1},         {3, "SPAIN", 2},    {3, "SWEDEN", 1},
    {3, "SWITZERLAND", 3}, {3, "UNITED KINGDOM", 8}, {4, "JAPAN", 2},    {5, "AUSTRALIA", 2},
    {5, "NEW ZEALAND", 2},
};
#define COINS_NUM_COUNTRIES (int)(sizeof Coins_aCountries / sizeof Coins_aCountries[0])

static const char* const Coins_apszContinents[COINS_NUM_CONTINENTS] = {
    "NORTH AMERICA", "SOUTH AMERICA", "EUROPE A2H", "EUROPE I2Z", "ASIA", "AUSTRALIA",
};

// The country's row and the index of its first preset; NULL when there is no such country.
static const CoinsCountry_t* _FindCountry(unsigned continent, unsigned country, int* pFirst)
{
    int first = 0;
    unsigned n = 0;
    for (int i = 0; i < COINS_NUM_COUNTRIES; i++)
    {
        const CoinsCountry_t* p = &Coins_aCountries[i];
        if (p->nContinent == continent && n++ == country)
        {
            if (pFirst)
                *pFirst = first;
            return p;
        }
        first += p->nPresets;
    }
    return 0;
}

int coins_GetNumberOfContinents(void)
{
    return COINS_NUM_CONTINENTS;
}

int coins_GetNumCountryCodesSupported(unsigned continent)
{
    if (continent >= COINS_NUM_CONTINENTS)
        return continent == COINS_NUM_CONTINENTS ? 1 : 0;
    int n = 0;
    for (int i = 0; i < COINS_NUM_COUNTRIES; i++)
        n += Coins_aCountries[i].nContinent == continent;
    return n;
}

int coins_GetNumTableEntriesForACountry(unsigned continent, unsigned country)
{
    if (continent >= COINS_NUM_CONTINENTS)
        return 1;
    const CoinsCountry_t* p = _FindCountry(continent, country, 0);
    return p ? p->nPresets : 0;
}

const pricing_t* coins_GetTableEntry(unsigned continent, unsigned country, unsigned index)
{
    int first;
    const CoinsCountry_t* p = _FindCountry(continent, country, &first);
    if (!p || index >= (unsigned)p->nPresets)
        return 0;
    return &Coins_aPresets[first + index];
}

const char* coins_GetContinentString(unsigned continent)
{
    return continent < COINS_NUM_CONTINENTS ? Coins_apszContinents[continent] : 0;
}

const char* coins_GetCountryString(unsigned continent, unsigned country)
{
    const CoinsCountry_t* p = _FindCountry(continent, country, 0);
    return p ? p->pszName : 0;
}
