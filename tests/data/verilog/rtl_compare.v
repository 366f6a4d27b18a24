// Comparisons, division and remainder, unsigned and signed: Yosys maps them
// to adders and subtracters whose unused carries and sums are left behind.
module compare (a, b, lt, le, gt, ge, q, r, sq, sr, slt);
  input [3:0] a, b;
  output lt, le, gt, ge, slt;
  output [3:0] q, r;
  output [3:0] sq, sr;
  assign lt = a < b;
  assign le = a <= b;
  assign gt = a > b;
  assign ge = a >= b;
  assign q = a / b;
  assign r = a % b;
  assign sq = $signed(a) / $signed(b);
  assign sr = $signed(a) % $signed(b);
  assign slt = $signed(a) < $signed(b);
endmodule
