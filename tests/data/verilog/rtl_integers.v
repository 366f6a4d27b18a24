// Comparisons of 32-bit integers against small values, divided and taken
// modulo powers of two, as VHDL translations write them.
module integers(input [31:0] a, input [31:0] b, output lt, output eq, output [3:0] field);
  integer wide;
  always @* wide = a;
  assign lt = wide < 10;
  assign eq = a == b;
  assign field = (a / 2 ** 4) % 2 ** 4;
endmodule
