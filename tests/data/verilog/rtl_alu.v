// RTL over two modules: arithmetic, a multiplexer, reductions and wide gates.
module add4 (input [3:0] a, input [3:0] b, output [4:0] s);
  assign s = a + b;
endmodule

module alu (input [3:0] a, input [3:0] b, input sel, output [4:0] y, output parity,
            output all, output any);
  wire [4:0] sum;
  add4 adder (.a(a), .b(b), .s(sum));
  assign y = sel ? sum : {1'b0, a ^ b};
  assign parity = ^a;
  assign all = &{a, b};
  assign any = |{a, b};
endmodule
